#pragma once

#include <QObject>

namespace ui {

// The platform's data module: a non-visual container whose children are
// its components (queries, datasets, reports), found by objectName().
class TDataModule : public QObject
{
    Q_OBJECT
public:
    explicit TDataModule(QObject *owner = nullptr) : QObject(owner) {}
};

} // namespace ui
