#pragma once

#include "host/data/SClientDataSet.h"
#include "host/data/SDCOMConnection.h"
#include "host/data/TZSDBQbe.h"
#include "platform/rtl/Variant.h"
#include "platform/ui/BitBtn.h"
#include "platform/ui/Form.h"
#include "platform/ui/Label.h"
#include "platform/ui/ProgressBar.h"

#include <QAbstractButton>
#include <QFrame>
#include <QLabel>
#include <QList>
#include <QPointer>
#include <QScrollArea>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>

namespace Ui {
class FrmFormaProcesos;
}

namespace host {

// The notes a process form carries about itself: its title, shown in the
// menu panel, and its form name.
class TFormNotes : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString Title READ Title WRITE SetTitle)
    Q_PROPERTY(QString FormName READ FormName WRITE SetFormName)
public:
    explicit TFormNotes(QObject *owner = nullptr) : QObject(owner) {}

    QString Title() const { return m_title; }
    void SetTitle(const QString &title) { m_title = title; }
    QString FormName() const { return m_formName; }
    void SetFormName(const QString &name) { m_formName = name; }

private:
    QString m_title;
    QString m_formName;
};

} // namespace host

// The host's base of every process form.
//
// Layout (resources/forms/FormaProcesos.ui): the top grid panel PnlGrdSup
// with the menu panel PnlMenu (the process title, LblTitulo) and the logo
// panel PnlLogo (ImgLogo); under it the main panel PnlFrmPrncpal with its
// inner panel Panel2, which holds the scroll box ScBFrm for the process's
// controls (their parent is ScBFrm's contents widget, ScBFrmContents) and
// the status panel PnlStatus; the lower panel Panel3 with the progress bar
// PrgProceso. In ScBFrm, the button panel PnlOkCancel holds the accept
// button BitBtnAcepta and the query-by-example control ZSDBQbe.
//
// Non-visual components: the notes NtsFrm, the application-server
// connection DCOMCnction and the company client dataset QryGnEmpre (provider
// "DtsPQBE", the current company's row with NOM_EMPR, NIT_EMPR, PAI_EMPR and
// BMP_REPO among its fields), which the error report shows.
//
// The create handler OnCreate is bound to FormCreate; a process form binds
// its own create handler instead and calls FormCreate from it.
class TFrmFormaProcesos : public ui::TForm
{
    Q_OBJECT
public:
    explicit TFrmFormaProcesos(QObject *owner = nullptr);
    ~TFrmFormaProcesos() override;

    QFrame *PnlGrdSup = nullptr;
    QFrame *PnlMenu = nullptr;
    ui::TLabel *LblTitulo = nullptr;
    QFrame *PnlLogo = nullptr;
    QLabel *ImgLogo = nullptr;
    QFrame *PnlFrmPrncpal = nullptr;
    QFrame *Panel2 = nullptr;
    QScrollArea *ScBFrm = nullptr;
    QWidget *ScBFrmContents = nullptr;
    QFrame *PnlStatus = nullptr;
    QFrame *Panel3 = nullptr;
    ui::TProgressBar *PrgProceso = nullptr;
    QFrame *PnlOkCancel = nullptr;
    ui::TBitBtn *BitBtnAcepta = nullptr;
    host::TZSDBQbe *ZSDBQbe = nullptr;

    host::TFormNotes *NtsFrm = nullptr;
    host::SDCOMConnection *DCOMCnction = nullptr;
    host::SClientDataSet *QryGnEmpre = nullptr;

    // Base set-up: DCOMCnction takes the session's database
    // (SessionConnectionParams), the company dataset opens on the
    // application's company (its Tag), and the menu panel shows the notes'
    // title. A failure to open the company dataset passes on.
    void FormCreate(QObject *Sender);

    // Runs the named function on the server of DCOMCnction: 0 success, else
    // failure with the server's text in pStError. pVaSalida is passed on and
    // not read. An error of the connection or the server passes on.
    int32_t ExecRemoteFunction(const QString &pStFuncion, const rtl::Variant &pVaParametros,
                               rtl::Variant &pVaSalida, QString &pStError);

    // The components whose reports the form's preview serves (the process's
    // data module). The list is replaced; components that die leave it.
    void DwAsignarRptPreview(const QList<QObject *> &pCoComponentes);
    QList<QObject *> RptPreviewComponents() const;

    // The form takes the new client size in the host's frame; the top and
    // main panels follow its width and height, the status and lower panels
    // keep their distance to the bottom edge.
    void CambiarTamano(int32_t pInAncho, int32_t pInAlto);
    void CambiarAltura(int32_t pInAlto);

protected:
    // Binds a button's click to a handler, with the button as sender. An
    // error that the handler raises goes to the application's exception
    // handling (which shows its text), as an event handler's error would.
    // `after` runs once the handler is done, however it ended and after its
    // error was shown (where the focus goes next, say).
    void ConnectClick(QAbstractButton *button, ui::TNotifyEvent handler,
                      std::function<void()> after = {});

    // The scroll box's range follows its controls: scroll bars appear when
    // the box is smaller than what its controls cover.
    void showEvent(QShowEvent *event) override;

private:
    void UpdateScrollRange();

    std::unique_ptr<Ui::FrmFormaProcesos> m_layout;
    QList<QPointer<QObject>> m_rptPreview;
};
