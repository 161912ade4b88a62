#pragma once

#include "platform/data/DataSet.h"

#include <QPointer>
#include <QWidget>

namespace host {

// The base process form's query-by-example control: it knows the dataset
// that the example query runs on. The reference clears itself when the
// dataset is destroyed.
class TZSDBQbe : public QWidget
{
    Q_OBJECT
public:
    explicit TZSDBQbe(QWidget *parent = nullptr);
    ~TZSDBQbe() override;

    void SetDataset(data::TDataSet *dataSet) { m_dataSet = dataSet; }
    data::TDataSet *Dataset() const { return m_dataSet; }

private:
    QPointer<data::TDataSet> m_dataSet;
};

} // namespace host
