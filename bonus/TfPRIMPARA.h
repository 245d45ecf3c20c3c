#pragma once
// The bonus parameters window: the one row of PARAPRIM, written with its
// defaults the first time the window opens on an empty table, and the two
// production activities the bonus run reads (PARAPROD, where the production
// parameters live; its row is written when one of them is first typed).
#include <QWidget>

class QPushButton;
class QTabWidget;
class TDataSource;
class TQZLTable;

class TfPRIMPARA : public QWidget {
    Q_OBJECT
public:
    explicit TfPRIMPARA(QWidget* parent = nullptr);
    ~TfPRIMPARA() override;

    TQZLTable* Parametros = nullptr;  // PARAPRIM
    TDataSource* DataSource1 = nullptr;
    TQZLTable* ParametrosProduccion = nullptr;  // PARAPROD
    TDataSource* DSParametrosProduccion = nullptr;
    QTabWidget* PageControl1 = nullptr;
    QWidget* General = nullptr;
    QPushButton* pbGrabar = nullptr;
    QPushButton* pbCancelar = nullptr;

public slots:
    void FormCreate();
    void pbGrabarClick();
    void pbCancelarClick();
    void FormActivate() { update(); }
    void BuscarDatosDBEdit() {}

protected:
    void closeEvent(QCloseEvent* e) override;

private:
    void InicializarParametros();
    bool ValidacionDatosOK() { return true; }
    // Asks whether to restart the program so that the changes take effect;
    // restarts it with the same parameters on "SI", else closes the window.
    void ParametrosFormClose();
};

extern TfPRIMPARA* fPRIMPARA;
