#pragma once
// The main window of the bonus-control program: the parent of every task
// window, the start-up (data modules, login, program right, company), the
// menu that opens the program's windows after a right check, the company
// change, help and the links to support.
#include <QList>
#include <QMainWindow>
#include <QPointer>
#include <QString>
#include <functional>

class QAction;
class QLabel;
class QMdiArea;
class QMenu;
class QMenuBar;
class TQZLTable;

class TfPRIMMENU : public QMainWindow {
    Q_OBJECT
    Q_MOC_INCLUDE(<QMenu>)
    Q_PROPERTY(QMenu* WindowMenu MEMBER WindowMenu)
public:
    explicit TfPRIMMENU(QWidget* parent = nullptr);
    ~TfPRIMMENU() override;
    QMdiArea* mdiArea() const { return m_mdi; }

    // The caption the window was designed with; it names the program in
    // rights, help and captions.
    QString TituloForm;
    // The user's start-up programs are still to be opened.
    bool ActivarProgramasIniciales = false;

    QLabel* Image1 = nullptr;
    QLabel* IrAPaginaWeb = nullptr;
    QLabel* ImagenQZL = nullptr;
    QLabel* ImagenLogotipo = nullptr;
    TQZLTable* Empresa = nullptr;  // EMPRESA of the general database
    // Not the window's menu bar until the framework's first activation
    // attaches it.
    QMenuBar* MainMenu1 = nullptr;
    // The menu that lists the open child windows ("Ventana1"); emptied when
    // the framework lists them itself.
    QMenu* WindowMenu = nullptr;

    // A menu item or sub-menu of MainMenu1 by its name.
    QAction* ItemMenu(const QString& Nombre) const;

    // The company's name for listings and its logo, kept for the program.
    static QString& NombreEmpresaActual();
    static QString& PathLogoEmpresa();

public slots:
    void FormCreate();
    // The start-up of the window's first showing; a refused step ends the
    // program.
    void FormShow();
    void FormActivate();
    void FormResize();
    void SalirAplicacion();
    void CambioEmpresa1Click();
    void ConfiguracionPersonalClick();
    void ConsultasSQL1Click();
    void OrganizarIconos1Click();
    void Ayuda1Click();
    void IndicedeAyudaClick();
    void AyudadeMenuClick();
    void AyudadeClick();
    void AccesoSoporteRemotoClick();
    void EnvioEMailASoporteClick();
    void LoNuevoDeMenuClick();
    void AcercadeMenuClick();
    void IrAPaginaWebClick();
    // Rebuilds the side menu from MainMenu1; the framework calls it by name.
    void SetOpcionesMenu();
    // The program items of the menu.
    void ParametrosGlobales1Click();
    void ParametrosPrimas1Click();
    void MaestroTextos1Click();
    void MaestroHorarios1Click();
    void MaestroCalendarios1Click();
    void MaestroCategorias1Click();
    void MaestroOperarios1Click();
    void MaestroIncidencias1Click();
    void MaestroTablasPrima1Click();
    void ConfiguracionImpresos1Click();
    void IntroduccionBonos1Click();
    void CalculoPrimas1Click();
    void ListadoTirasPrima1Click();
    void InformeBonosDia1Click();
    void InformeResumenBonos1Click();
    void BusquedaIrregularidadesGlobales1Click();
    void AccionesEspecialesBonos1Click();
    void IntercambioCodigosOperarios1Click();

protected:
    bool event(QEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    void CrearMenu();
    void CrearModulosDatos();
    void LiberarModulosDatos();
    // How the activation of the current company code ended: entered, refused
    // (the code is then 0) or left because its database cannot be opened
    // (the user was told; nothing of the company in use was touched).
    enum class TActivacion { Activada, Rechazada, SinBaseDatos };
    TActivacion ActivarEmpresa();
    // The print forms the installation ships, for a company without them.
    void CargarImpresosEmpresa();
    void CargarMonedaBaseEmpresa();
    void SeleccionarEmpresa();
    // Opens a program window by class and form name after the right check of
    // the item's caption path; Form is the window's global.
    void AbrirPrograma(const std::function<QWidget*()>& Clase, QWidget*& Form, QAction* Item, const QString& NombreForm);
    void ElegirTeclaAyuda();
    void AyudaPorTitulo(const QString& Titulo);
    bool TerminarSi(bool fallo, const QString& Mensaje);

    QMdiArea* m_mdi;
    QList<QPointer<QObject>> m_modulos;  // the data modules this window created
    bool m_iniciado = false;
};

extern TfPRIMMENU* fPRIMMENU;
