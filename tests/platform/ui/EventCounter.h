#pragma once

#include <QEvent>
#include <QObject>

// Counts the user events delivered to it: shows whether a message pump ran.
class EventCounter : public QObject
{
public:
    bool event(QEvent *event) override
    {
        if (event->type() == QEvent::User) {
            ++count;
            return true;
        }
        return QObject::event(event);
    }
    int count = 0;
};
