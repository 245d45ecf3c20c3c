// The standard grid over a keyed table that reads in blocks: its model,
// keys and scroll thumb across blocks, its exports and its row height.
#include "TableTestSupport.h"

#include "components/QZLDBGrid.h"
#include "platform/core/Interaction.h"
#include "platform/data/DataSetModel.h"
#include "tests/support/EscritorioPrueba.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QPointer>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QUrl>

#include <stdexcept>

using namespace tabletest;


class GridOverBlocks : public TableTest {
protected:
    static constexpr int kRows = 120;
    void SetUp() override
    {
        TableTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        m_db->exec("CREATE TABLE dbo.T (Id INTEGER NOT NULL, Nombre VARCHAR(40) NULL, Fecha DATETIME NULL, "
                   "Importe FLOAT NULL, Foto IMAGE NULL, CONSTRAINT T_Clave1 PRIMARY KEY (Id))");
        fill("INSERT INTO T (Id, Nombre, Fecha, Importe) VALUES (?, ?, ?, ?)", kRows, [](int i) {
            const QString nombre = i == 7 ? QStringLiteral("Pérez; Juan") : i == 8 ? QStringLiteral("El \"Rubio\"")
                                                                                  : QString("N%1").arg(i);
            const QVariant fecha = i == 9 ? QVariant() : QVariant(QDateTime(QDate(2024, 1, 1).addDays(i), QTime(0, 0)));
            return QVariantList{i, nombre, fecha, i * 1.5};
        });
        t = table("dbo.T");
        source = new TQZLDataSource(form.get());
        source->SetDataSet(t);
        source->Loaded();
        t->Loaded();
        grid = new TQZLDBGrid(form.get());
        grid->setObjectName("DBGrid1");
        grid->SetDataSource(source);
        grid->Loaded();
        form->resize(400, 300);
        grid->setGeometry(0, 0, 400, 300);
        form->show();
        t->Open();
        QApplication::processEvents();
    }
    int id() const { return t->FieldByName("Id")->AsInteger(); }
    void key(int k, Qt::KeyboardModifiers m = Qt::NoModifier)
    {
        QKeyEvent e(QEvent::KeyPress, k, m);
        QApplication::sendEvent(grid, &e);
        QApplication::processEvents();
    }
    // Only these columns, as a window's design defines them.
    void columns(const QStringList& names)
    {
        for (int i = grid->Columns().Count() - 1; i >= 0; --i)
            grid->Columns().Delete(i);
        for (const QString& n : names) {
            TColumn* c = grid->Columns().Add();
            c->FieldName = n;
        }
        grid->Columns().Changed();
    }
    TQZLTable* t = nullptr;
    TQZLDataSource* source = nullptr;
    TQZLDBGrid* grid = nullptr;
};

TEST_P(GridOverBlocks, KeysAndTheThumbMoveTheTableAcrossBlocksUnderTheModelTester)
{
    ModelWarnings warnings;
    QAbstractItemModelTester tester(grid->Model(), QAbstractItemModelTester::FailureReportingMode::Warning);
    EXPECT_EQ(source->MyGrid(), grid);

    // Down moves the table; the grid follows it.
    t->First();
    for (int i = 1; i < 51; ++i)
        key(Qt::Key_Down);
    EXPECT_EQ(id(), 51);
    EXPECT_EQ(grid->Model()->CurrentRow() + 1, t->RecNo());

    // Ctrl+End and Ctrl+Home go to the ends of the whole table.
    key(Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(id(), kRows);
    EXPECT_EQ(grid->verticalScrollBar()->value(), grid->verticalScrollBar()->maximum());
    key(Qt::Key_Home, Qt::ControlModifier);
    EXPECT_EQ(id(), 1);

    // Up on the first row of a block reads the block before and stands on the row above.
    ASSERT_TRUE(t->FindKey({90}));
    const int firstHeld = t->ValueAt(0, t->FieldByName("Id")).toInt();
    ASSERT_GT(firstHeld, 1);
    t->First();
    ASSERT_TRUE(t->FindKey({firstHeld}));
    t->SetRecNo(1);
    key(Qt::Key_Up);
    EXPECT_EQ(id(), firstHeld - 1);

    // The thumb released near the end goes to the last row; near the top, to the first.
    struct Case {
        int pos, min, max;
        int expectedId;  // 0: not the grid's business
    };
    const Case cases[] = {{75, 0, 100, kRows}, {5, 0, 100, 1}, {5, 0, 8, kRows}, {13, 0, 19, kRows},
                          {0, 0, 8, 1},         {50, 0, 100, 0}};
    for (const Case& c : cases) {
        ASSERT_TRUE(t->FindKey({60}));
        const bool handled = grid->Mensaje_VScroll(TQZLDBGrid::scPosition, c.pos, c.min, c.max);
        EXPECT_EQ(handled, c.expectedId != 0) << c.pos << "/" << c.max;
        EXPECT_EQ(id(), c.expectedId ? c.expectedId : 60) << c.pos << "/" << c.max;
    }
    // Line steps of the bar move the table.
    ASSERT_TRUE(t->FindKey({60}));
    grid->Mensaje_VScroll(TQZLDBGrid::scLineDown, 0, 0, 100);
    EXPECT_EQ(id(), 61);
    grid->Mensaje_VScroll(TQZLDBGrid::scLineUp, 0, 0, 100);
    EXPECT_EQ(id(), 60);
    EXPECT_TRUE(warnings.messages().isEmpty()) << s(warnings.messages().join("\n"));
}

TEST_P(GridOverBlocks, CsvExportWritesEveryRowAndLeavesTheTableWhereItWas)
{
    columns({"Id", "Nombre", "Fecha", "Importe", "Foto"});
    grid->Columns().Items(1)->Title.Caption = "Cliente";
    ASSERT_TRUE(t->FindKey({77}));
    QTemporaryDir dir;
    ScriptedInteraction script;  // nothing may be asked
    ScopedInteraction scoped(script);
    ASSERT_TRUE(grid->ExportarAExcel(dir.filePath("lista"), "SinDialogo,FormatoCSV"));
    EXPECT_TRUE(script.log.isEmpty()) << s(script.log.join("\n"));
    EXPECT_EQ(id(), 77);
    EXPECT_NE(s(t->BloqueActual()), "100 PERCENT");
    EXPECT_FALSE(t->Mostrar100Percent);

    QFile f(dir.filePath("lista.csv"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    ASSERT_TRUE(bytes.startsWith("\xEF\xBB\xBF"));
    const QStringList lines = QString::fromUtf8(bytes.mid(3)).split("\r\n");
    ASSERT_EQ(lines.size(), kRows + 2);  // header, rows, the empty text after the last line break
    EXPECT_EQ(s(lines[0]), "Id;Cliente;Fecha;Importe");
    EXPECT_EQ(s(lines[1]), "1;N1;02/01/2024;1,5");
    EXPECT_EQ(s(lines[7]), "7;\"Pérez; Juan\";08/01/2024;10,5");
    EXPECT_EQ(s(lines[8]), "8;\"El \"\"Rubio\"\"\";09/01/2024;12");
    EXPECT_EQ(s(lines[9]), "9;N9;;13,5");
    EXPECT_EQ(s(lines[kRows]), "120;N120;30/04/2024;180");
    EXPECT_TRUE(lines.last().isEmpty());
}

TEST_P(GridOverBlocks, WorkbookExportAndItsRefusals)
{
    QTemporaryDir dir;
    {
        ScriptedInteraction script;
        ScopedInteraction scoped(script);
        ASSERT_TRUE(grid->ExportarAExcel(dir.filePath("libro"), "SINDIALOGO"));
        EXPECT_TRUE(script.log.isEmpty());
    }
    QFile f(dir.filePath("libro.xlsx"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(f.read(2) == "PK");  // a zip package

    // Through the dialog: the chosen name, the question before replacing, the offer to open.
    {
        ScriptedInteraction script;
        script.file(dir.filePath("libro.xlsx")).answer("C", "NO");
        ScopedInteraction scoped(script);
        EXPECT_FALSE(grid->ExportarAExcel("", ""));
        ASSERT_EQ(script.messages.size(), 1u);
        EXPECT_EQ(s(script.messages[0].text), "El archivo ya existe. Desea reemplazarlo?");
    }
    {
        ScriptedInteraction script;
        script.file(dir.filePath("otro.csv")).answer("C", "NO");
        ScopedInteraction scoped(script);
        EXPECT_TRUE(grid->ExportarAExcel("", ""));
        ASSERT_EQ(script.messages.size(), 1u);
        EXPECT_EQ(s(script.messages[0].text), "El resultado ha sido guardado en " + s(dir.filePath("otro.csv")) +
                                                   ". Desea abrir el archivo y visualizar su contenido?");
        EXPECT_TRUE(QFile::exists(dir.filePath("otro.csv")));
    }

    // Only a blob column shown; then a closed table: warnings, or nothing with SINDIALOGO.
    columns({"Foto"});
    struct Case {
        bool close;
        const char* options;
        const char* warning;
    };
    const Case cases[] = {{false, "", "No hay columnas visibles para exportar."},
                          {false, "SinDialogo", nullptr},
                          {true, "", "La tabla o consulta debe estar activada previamente."},
                          {true, "SINDIALOGO", nullptr}};
    for (const Case& c : cases) {
        if (c.close)
            t->Close();
        ScriptedInteraction script;
        ScopedInteraction scoped(script);
        EXPECT_FALSE(grid->ExportarAExcel(dir.filePath("nada"), c.options));
        if (c.warning) {
            ASSERT_EQ(script.messages.size(), 1u) << c.options;
            EXPECT_EQ(s(script.messages[0].text), c.warning);
        } else {
            EXPECT_TRUE(script.messages.empty()) << c.options;
        }
    }
}

// "Yes" to opening the file exported hands it to the desktop; when no
// program takes it the user is told which file, as an error the window
// goes on from.
TEST_P(GridOverBlocks, AnExportedFileNoProgramTakesIsToldWithItsPath)
{
    QTemporaryDir dir;
    for (const bool programa : {true, false}) {
        SCOPED_TRACE(programa);
        EscritorioPrueba escritorio;
        escritorio.programa = programa;
        const QString archivo = dir.filePath(programa ? "tomado.csv" : "sinprograma.csv");
        ScriptedInteraction script;
        script.file(archivo).answer("C", "SI");
        ScopedInteraction scoped(script);
        EXPECT_TRUE(grid->ExportarAExcel("", ""));
        EXPECT_EQ(escritorio.abiertas, QList<QUrl>{QUrl::fromLocalFile(archivo)});
        QStringList errores;
        for (const MessageRequest& m : script.messages)
            if (m.kind != "C")
                errores << m.kind + ": " + m.text;
        EXPECT_EQ(errores, programa ? QStringList()
                                    : QStringList{"E: ¡Imposible ejecutar la aplicación!\r\nNo hay ningún programa que "
                                                  "pueda abrir " + archivo + "."});
    }
    EXPECT_TRUE(form->isVisible());
}

TEST_P(GridOverBlocks, RowHeightAndPopupMenu)
{
    grid->SetCustomRowHeight(8);
    EXPECT_EQ(grid->CustomRowHeight(), 20);
    grid->SetCustomRowHeight(30);
    grid->SetUseCustomRowHeight(true);
    EXPECT_EQ(grid->verticalHeader()->defaultSectionSize(), 30);
    EXPECT_EQ(grid->rowHeight(5), 30);

    const QList<QAction*> items = grid->PopupMenu()->actions();
    ASSERT_EQ(items.size(), 2);
    EXPECT_EQ(s(items[0]->text()), "Exportar a Excel");
    EXPECT_EQ(s(items[1]->text()), "Preguntar a la IA");
    EXPECT_FALSE(items[1]->isEnabled());  // no assistant yet
    // A row being typed is not thrown away by the export's reading the
    // table afresh: the item waits for the row to be saved or given up.
    t->Append();
    emit grid->PopupMenu()->aboutToShow();
    EXPECT_FALSE(items[0]->isEnabled());
    t->Cancel();
    emit grid->PopupMenu()->aboutToShow();
    EXPECT_TRUE(items[0]->isEnabled());

    // A menu of the window's own keeps its items after the two and a separator.
    auto* other = new TQZLDBGrid(form.get());
    auto* menu = new QMenu(other);
    menu->addAction("Filtrar");
    other->SetPopupMenu(menu);
    other->Loaded();
    const QList<QAction*> mixed = menu->actions();
    ASSERT_EQ(mixed.size(), 4);
    EXPECT_TRUE(mixed[2]->isSeparator());
    EXPECT_EQ(s(mixed[3]->text()), "Filtrar");

    // A grid of the platform's class gets the same menu; the window's own,
    // made after the grid, takes the two items on top (the grid's first menu
    // goes), and a right click shows it; none leaves the grid without one.
    auto* plana = new TDBGrid(form.get());
    TMenuEmergenteRejilla* propio = TMenuEmergenteRejilla::Instalar(plana);
    QPointer<QMenu> primero = propio->Menu();
    ASSERT_NE(primero, nullptr);
    ASSERT_EQ(primero->actions().size(), 2);
    auto* ventana = new QMenu(form.get());
    ventana->addAction("Restringir");
    EXPECT_EQ(TMenuEmergenteRejilla::Instalar(plana, ventana), propio);
    EXPECT_TRUE(primero.isNull());
    QStringList textos;
    for (QAction* a : ventana->actions())
        textos << (a->isSeparator() ? QString("-") : a->text());
    EXPECT_EQ(s(textos.join(", ")), "Exportar a Excel, Preguntar a la IA, -, Restringir");
    emit plana->customContextMenuRequested(QPoint(2, 2));
    EXPECT_EQ(QApplication::activePopupWidget(), ventana);
    ventana->close();
    TMenuEmergenteRejilla::Instalar(plana, nullptr);
    EXPECT_EQ(ventana->actions().size(), 1);
    emit plana->customContextMenuRequested(QPoint(2, 2));
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
}

// An assistant that notes what it was handed while the file is there.
struct AsistenteAnotador : PreguntarIA {
    bool Disponible() const override { return true; }
    void Preguntar(const QString& a, const QString& o, QString& r) override
    {
        ++llamadas;
        archivo = a;
        origen = o;
        QFile f(a);
        cabecera = f.open(QIODevice::ReadOnly) ? f.read(2) : QByteArray();
        permisosCarpeta = QFileInfo(QFileInfo(a).path()).permissions();
        r = "no se usa";
        if (fallar)
            throw std::runtime_error("sin servicio");
    }
    int llamadas = 0;
    bool fallar = false;
    QString archivo, origen;
    QByteArray cabecera;
    QFileDevice::Permissions permisosCarpeta;
};

TEST_P(GridOverBlocks, TheAssistantGetsAPrivateWorkbookThatIsGoneAfterwards)
{
    // A temporary folder every user may write into.
    QTemporaryDir temp;
    QFile::setPermissions(temp.path(), QFileDevice::Permissions(0x7777));
    const QByteArray tempAntes = qgetenv("TEMP");
    qputenv("TEMP", temp.path().toUtf8());
    struct Restaurar {
        QByteArray v;
        ~Restaurar() { v.isNull() ? qunsetenv("TEMP") : qputenv("TEMP", v); }
    } restaurar{tempAntes};
    QAction* entrada = grid->PreguntarIAAction();
    auto mostrarMenu = [&] { emit grid->PopupMenu()->aboutToShow(); };

    // No assistant: the entry is disabled and asking does nothing.
    mostrarMenu();
    EXPECT_FALSE(entrada->isEnabled());
    AsistenteAnotador ia;
    ScopedSeam<PreguntarIA> usar(ia);
    mostrarMenu();
    ASSERT_TRUE(entrada->isEnabled());

    const QFileDevice::Permissions ajenos = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup |
                                            QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
    entrada->trigger();
    ASSERT_EQ(ia.llamadas, 1);
    EXPECT_EQ(s(ia.origen), "Origen:TQZLDBGrid");
    EXPECT_EQ(s(QFileInfo(ia.archivo).fileName()), "DBGrid1_IA.xlsx");
    EXPECT_TRUE(ia.archivo.startsWith(temp.path() + "/")) << s(ia.archivo);
    EXPECT_TRUE(ia.cabecera == "PK");  // the workbook was there for the assistant
    EXPECT_EQ((ia.permisosCarpeta & ajenos).toInt(), 0);
    EXPECT_FALSE(QFile::exists(ia.archivo));
    EXPECT_TRUE(QDir(temp.path()).isEmpty());

    // The assistant fails: its error comes through and nothing is left;
    // a grid without a name gives the class name.
    ia.fallar = true;
    grid->setObjectName("");
    EXPECT_THROW(grid->PreguntarIAGrid(), std::runtime_error);
    ASSERT_EQ(ia.llamadas, 2);
    EXPECT_EQ(s(QFileInfo(ia.archivo).fileName()), "TQZLDBGrid_IA.xlsx");
    EXPECT_FALSE(QFile::exists(ia.archivo));
    EXPECT_TRUE(QDir(temp.path()).isEmpty());

    // A closed table, then no data set: disabled, nothing asked.
    t->Close();
    mostrarMenu();
    EXPECT_FALSE(entrada->isEnabled());
    grid->PreguntarIAGrid();
    source->SetDataSet(nullptr);
    mostrarMenu();
    EXPECT_FALSE(entrada->isEnabled());
    grid->PreguntarIAGrid();
    EXPECT_EQ(ia.llamadas, 2);
}

VOSKELT_DB_BACKENDS(GridOverBlocks);
