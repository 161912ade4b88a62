#pragma once

#include "platform/data/DataSet.h"

#include <QObject>
#include <QPointer>
#include <QString>

namespace report {

// A report-side alias over a dataset: templates name it by UserName. The
// report walks the dataset of a master data band from First to Eof and
// reads the current record of any other; it opens a dataset that is
// closed and never closes one. The component name is objectName(); the
// owner is the QObject parent. A dataset deleted while bound reads as
// none.
class TDataAlias : public QObject
{
    Q_OBJECT
public:
    explicit TDataAlias(QObject *owner = nullptr);

    const QString &UserName() const { return m_userName; }
    void SetUserName(const QString &userName) { m_userName = userName; }
    data::TDataSet *DataSet() const { return m_dataSet.data(); }
    void SetDataSet(data::TDataSet *dataSet) { m_dataSet = dataSet; }

private:
    QString m_userName;
    QPointer<data::TDataSet> m_dataSet;
};

} // namespace report
