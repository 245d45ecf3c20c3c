/*
 * Drives the item model, the single-field controls and the grid over small in-memory datasets and
 * checks that the two sides stay in step. The wiring is the same throughout: a dataset is set on a
 * TDataSource, and the source on the model, control or grid. Changes then come from either end, by
 * dataset calls or by keys, clicks and model calls, and the test looks at the other end. Within a
 * test the steps build on each other, so record counts, the current record and the field values
 * expected late in it depend on the edits made before.
 */
#include "DataTestSupport.h"

#include "platform/core/Interaction.h"
#include "platform/data/DBControls.h"
#include "platform/data/DBGrid.h"
#include "platform/data/DataSetModel.h"
#include "platform/data/DataSource.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QFocusEvent>
#include <QFontMetrics>
#include <QHeaderView>
#include <QImage>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

using namespace datatest;

namespace {

// Collects the failures QAbstractItemModelTester reports as warnings.
class TesterFailures {
public:
    // Qt's message handler belongs to the whole process and is a plain function, so the list it
    // fills has to be static. Clearing it here keeps one test's warnings out of the next. Two
    // instances alive at once would share and clear the same list.
    TesterFailures() { s_failures.clear(), m_previous = qInstallMessageHandler(&handler); }
    ~TesterFailures() { qInstallMessageHandler(m_previous); }
    const QStringList& failures() const { return s_failures; }

private:
    static void handler(QtMsgType type, const QMessageLogContext&, const QString& msg)
    {
        // Whatever is graver than debug or info is kept, whoever reports it, so a Qt warning that
        // has nothing to do with the model fails the test too. Nothing is passed on to the
        // previous handler.
        if (type != QtDebugMsg && type != QtInfoMsg)
            s_failures << msg;
    }
    static inline QStringList s_failures;
    QtMessageHandler m_previous;
};

// Delivers the event directly and synchronously, so the widget needs no window, no activation and
// no real focus, and whatever leaving it causes has happened on return.
void focusOut(QWidget* w)
{
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(w, &out);
}

}  // namespace

TEST(DataSetModel, PassesTheItemModelTesterThroughEveryKindOfChange)
{
    TesterFailures failures;
    auto ds = operarios();
    auto* importe = qobject_cast<TFloatField*>(ds->FieldByName("Importe"));
    // In the pattern the comma marks thousands and the point decimals; the expected texts use the
    // opposite signs, so 1000 reads "1.000,00".
    importe->DisplayFormat = "#,##0.00";
    TDataSource src;
    src.SetDataSet(ds.get());
    TDataSetModel model;
    // Attached before the model has a source, so that the step from no rows to four is watched as
    // well.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Warning);
    model.SetDataSource(&src);
    QSignalSpy current(&model, &TDataSetModel::currentRowChanged);

    ASSERT_EQ(model.rowCount(), 4);
    ASSERT_EQ(model.columnCount(), 6);
    EXPECT_EQ(s(model.headerData(1, Qt::Horizontal).toString()), "Nombre");
    EXPECT_EQ(s(model.data(model.index(3, 3)).toString()), "1.000,00");
    // The edit role gives the formatted text too, not the bare number, so an editor opens with
    // what the cell showed.
    EXPECT_EQ(s(model.data(model.index(3, 3), Qt::EditRole).toString()), "1.000,00");
    EXPECT_EQ(model.data(model.index(3, 3), Qt::TextAlignmentRole).value<Qt::Alignment>() & Qt::AlignRight, Qt::AlignRight);
    EXPECT_TRUE(model.flags(model.index(0, 1)) & Qt::ItemIsEditable);
    EXPECT_EQ(ds->RecNo(), 1);  // reading rows does not move the dataset

    ds->SetRecNo(3);
    // Records count from 1 and rows from 0, so record 3 is announced as row 2.
    EXPECT_EQ(current.last().at(0).toInt(), 2);

    // Editing through the model edits the dataset on that record.
    EXPECT_TRUE(model.setData(model.index(1, 3), "2,5"));
    // Row 1 is record 2, while the dataset stood on record 3: setData has to move it before it
    // starts the edit. The text "2,5" becomes 2.5 and reads back through the format as "2,50",
    // still unposted.
    EXPECT_EQ(ds->State(), dsEdit);
    EXPECT_EQ(ds->RecNo(), 2);
    EXPECT_EQ(s(model.data(model.index(1, 3)).toString()), "2,50");
    QSignalSpy errors(&model, &TDataSetModel::errorOccurred);
    // A text the field refuses comes back as false together with errorOccurred, not as an
    // exception, since views call setData from their own event handling.
    EXPECT_FALSE(model.setData(model.index(1, 2), "muchas"));
    EXPECT_EQ(s(errors.last().at(0).toString()), "'muchas' is not a valid integer value");
    ds->Post();

    ds->Append();
    // The appended record counts as a row before it is posted.
    EXPECT_EQ(model.rowCount(), 5);
    ds->FieldByName("Codigo")->SetAsString("0005");
    ds->Post();
    ds->Insert();
    ds->Cancel();
    // Insert adds a row and Cancel takes it away again, so the count returns to 5.
    EXPECT_EQ(model.rowCount(), 5);
    ds->Delete();
    EXPECT_EQ(model.rowCount(), 4);
    // Setting the text and switching the filter on are separate steps; two of the four records
    // pass it.
    ds->SetFilter("Activo = TRUE");
    ds->SetFiltered(true);
    EXPECT_EQ(model.rowCount(), 2);
    ds->SetFiltered(false);
    model.sort(1, Qt::DescendingOrder);
    EXPECT_EQ(s(model.data(model.index(0, 1)).toString()), "Zaragoza");
    // Two deletions inside a DisableControls and EnableControls pair: once the pair closes the
    // model must have gone from 4 rows to 2 in a way the tester accepts.
    ds->DisableControls();
    ds->Last();
    ds->Delete();
    ds->Delete();
    ds->EnableControls();
    EXPECT_EQ(model.rowCount(), 2);
    // Without a column list of its own the model shows the visible fields, so hiding one of six
    // leaves five.
    ds->FieldByName("Fecha")->SetVisible(false);
    EXPECT_EQ(model.columnCount(), 5);
    model.SetColumns({"Nombre", "Codigo"});
    EXPECT_EQ(model.columnCount(), 2);
    ds->SetReadOnly(true);
    EXPECT_FALSE(model.flags(model.index(0, 0)) & Qt::ItemIsEditable);
    // Refused here as well as in the flags, because a caller can use setData without asking for
    // the flags first.
    EXPECT_FALSE(model.setData(model.index(0, 0), "x"));
    ds->Close();
    EXPECT_EQ(model.rowCount(), 0);
    // Opening again brings back the two records that were left, not the four the test began with.
    ds->Open();
    EXPECT_EQ(model.rowCount(), 2);
    // The dataset is still open with two records; losing the link to it is enough to empty the
    // model.
    src.SetDataSet(nullptr);
    EXPECT_EQ(model.rowCount(), 0);
    // Asked last, so that it covers the signals of all the steps above.
    EXPECT_TRUE(failures.failures().isEmpty()) << s(failures.failures().join('\n'));
}

TEST(DataSetModel, FetchesTheRowsThatFollowThoseTheDataSetHolds)
{
    TesterFailures failures;
    WindowDataSet window(2500, 1000);
    TDataSource src;
    src.SetDataSet(&window);
    window.Open();
    TDataSetModel model;
    model.SetDataSource(&src);
    ASSERT_EQ(model.rowCount(), 1000);
    // Leaves the first record on purpose: a fetch that sent the cursor back to the start would go
    // unnoticed if it had never moved.
    window.Next();
    // Both spies are in place before the tester, whose own fetches must be counted too.
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
    // The tester asks for more rows itself, also while rows are being announced.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Warning);
    while (model.canFetchMore(QModelIndex()))
        model.fetchMore(QModelIndex());
    EXPECT_EQ(model.rowCount(), 2500);
    // The rows grow from 1000 to 2000 and then to 2500, one insertion for each fetch, whether the
    // tester or the loop asked for it.
    EXPECT_EQ(inserted.count(), 2);
    // A reset would also reach 2500 rows, but views drop their selection and current index on one.
    EXPECT_EQ(reset.count(), 0);
    EXPECT_EQ(s(model.data(model.index(2499, 0)).toString()), "2500");
    // The cursor stays where it was.
    EXPECT_EQ(window.RecNo(), 2);
    EXPECT_EQ(model.CurrentRow(), 1);
    // A dataset that holds its whole result has nothing more to give.
    auto plain = operarios();
    TDataSource plainSource;
    plainSource.SetDataSet(plain.get());
    TDataSetModel plainModel;
    plainModel.SetDataSource(&plainSource);
    EXPECT_FALSE(plainModel.canFetchMore(QModelIndex()));
    EXPECT_TRUE(failures.failures().isEmpty()) << s(failures.failures().join("\n"));
}

TEST(DBControls, EditShowsDisplayTextAndWritesThroughTheFieldRules)
{
    auto ds = operarios();
    auto* importe = qobject_cast<TFloatField*>(ds->FieldByName("Importe"));
    importe->DisplayFormat = "#,##0.00";
    TDataSource src;
    src.SetDataSet(ds.get());
    TDBEdit edit;
    edit.SetDataSource(&src);
    edit.SetDataField("Importe");
    ds->Last();
    EXPECT_EQ(s(edit.text()), "1.000,00");
    EXPECT_FALSE(edit.isReadOnly());

    // Keys are added to the text already there, so the old value has to go first.
    edit.clear();
    QTest::keyClicks(&edit, "12,5");
    EXPECT_EQ(ds->State(), dsEdit);
    EXPECT_DOUBLE_EQ(importe->AsFloat(), 1000.0);  // written when the control is left or the record posted
    // Post makes the edit hand over its pending text before the record is stored: "12,5" becomes
    // 12.5, and the edit then shows it formatted as "12,50".
    ds->Post();
    EXPECT_DOUBLE_EQ(importe->AsFloat(), 12.5);
    EXPECT_EQ(s(edit.text()), "12,50");

    edit.clear();
    QTest::keyClicks(&edit, "abc");
    // The refusal comes out of Post as an exception, and Cancel then brings back the stored value
    // in place of "abc".
    EXPECT_EQ(errorOf([&] { ds->Post(); }), "'abc' is not a valid floating point value");
    ds->Cancel();
    EXPECT_EQ(s(edit.text()), "12,50");

    // A value refused when the control is left goes to the application's handler.
    ScriptedInteraction user;
    ScopedInteraction use(user);
    // The answer must be ready beforehand, because the message comes up inside focusOut.
    user.answer("A", "");
    // The text is not cleared this time, so the x joins it and "12,50x" is what gets refused.
    QTest::keyClicks(&edit, "x");
    focusOut(&edit);
    ASSERT_EQ(user.messages.size(), 1u);
    EXPECT_EQ(s(user.messages[0].text), "'12,50x' is not a valid floating point value");
    ds->Cancel();

    // Without AutoEdit, or on a read-only field, typing is not possible.
    src.AutoEdit = false;
    QTest::keyClicks(&edit, "9");
    EXPECT_EQ(ds->State(), dsBrowse);
    EXPECT_EQ(s(edit.text()), "12,50");
    src.AutoEdit = true;
    edit.SetDataField("Codigo");
    // The length limit comes with the field the edit is bound to.
    EXPECT_EQ(edit.maxLength(), 10);
    ds->FieldByName("Codigo")->SetReadOnly(true);
    // Binding to another field and back makes the edit take up the read-only state Codigo has just
    // been given.
    edit.SetDataField("Nombre");
    edit.SetDataField("Codigo");
    EXPECT_TRUE(edit.isReadOnly());

    // A text with both quotes goes in and out unchanged.
    edit.SetDataField("Nombre");
    edit.clear();
    QTest::keyClicks(&edit, "O'Brien \"Jr\"");
    ds->Post();
    EXPECT_EQ(s(ds->FieldByName("Nombre")->AsString()), "O'Brien \"Jr\"");
}

TEST(DBControls, CheckBoxComboLookupMemoLabelAndImage)
{
    auto ds = operarios();
    TDataSource src;
    src.SetDataSet(ds.get());

    TDBCheckBox activo;
    activo.SetDataSource(&src);
    activo.SetDataField("Activo");
    EXPECT_TRUE(activo.isChecked());
    activo.click();
    EXPECT_EQ(ds->State(), dsEdit);
    // Unlike the edit, the check box writes to the field at the click itself: the value is false
    // before Post.
    EXPECT_FALSE(ds->FieldByName("Activo")->AsBoolean());
    ds->Post();

    // A text field holding "SI" and "NO".
    TDBCheckBox si;
    si.ValueChecked = "SI";
    si.ValueUnchecked = "NO";
    si.SetDataSource(&src);
    si.SetDataField("Codigo");
    ds->Edit();
    // The lower-case "si" counts as checked although ValueChecked is "SI", so the comparison
    // ignores case. The click then writes ValueUnchecked exactly as given.
    ds->FieldByName("Codigo")->SetAsString("si");
    EXPECT_TRUE(si.isChecked());
    si.click();
    EXPECT_EQ(s(ds->FieldByName("Codigo")->AsString()), "NO");
    ds->Cancel();

    TDBComboBox combo;
    combo.SetItems({"Ávila", "Soria"});
    combo.SetDataSource(&src);
    combo.SetDataField("Nombre");
    EXPECT_EQ(s(combo.currentText()), "Ávila");
    combo.setCurrentIndex(1);
    // setCurrentIndex alone does not emit activated, which Qt keeps for a choice made by the user,
    // so the test emits it.
    emit combo.activated(1);
    EXPECT_EQ(s(ds->FieldByName("Nombre")->AsString()), "Soria");
    ds->Post();

    TClientDataSet horas;
    horas.MutableFieldDefs() << TFieldDef{"Valor", ftInteger} << TFieldDef{"Texto", ftString, 20};
    horas.CreateDataSet();
    horas.AppendRecord({6, "Media jornada"});
    horas.AppendRecord({8, "Jornada"});
    TDataSource horasSrc;
    horasSrc.SetDataSet(&horas);
    TDBLookupComboBox lookup;
    lookup.SetDataSource(&src);
    lookup.SetListSource(&horasSrc);
    lookup.SetKeyField("Valor");
    lookup.SetListField("Texto");
    lookup.SetDataField("Horas");
    ASSERT_EQ(lookup.count(), 2);
    // The record holds 8 in Horas; the lookup finds that key in Valor and shows the Texto beside
    // it. Choosing the first entry goes the other way and writes its key, 6, not its text.
    EXPECT_EQ(s(lookup.currentText()), "Jornada");
    lookup.setCurrentIndex(0);
    emit lookup.activated(0);
    EXPECT_EQ(ds->FieldByName("Horas")->AsInteger(), 6);
    ds->Post();
    horas.AppendRecord({4, "Poco"});
    // The list follows its own dataset: a record appended there shows up without binding the
    // lookup again.
    EXPECT_EQ(lookup.count(), 3);

    TClientDataSet notas;
    notas.MutableFieldDefs() << TFieldDef{"Notas", ftMemo} << TFieldDef{"Foto", ftGraphic};
    notas.CreateDataSet();
    // One value for two fields: Foto is given none, so the picture set further down is what fills
    // it.
    notas.AppendRecord({"línea 1\r\nlínea 2"});
    TDataSource notasSrc;
    notasSrc.SetDataSet(&notas);
    TDBMemo memo;
    memo.SetDataSource(&notasSrc);
    memo.SetDataField("Notas");
    // The widget keeps bare line feeds. The memo has to put the carriage returns back when it
    // writes, or one typed character would change all the line ends of the stored text.
    EXPECT_EQ(s(memo.toPlainText()), "línea 1\nlínea 2");
    memo.moveCursor(QTextCursor::End);
    QTest::keyClicks(&memo, "!");
    EXPECT_EQ(notas.State(), dsEdit);
    notas.Post();
    EXPECT_EQ(s(notas.FieldByName("Notas")->AsString()), "línea 1\r\nlínea 2!");

    TDBText label;
    // The handler changes only the text for display, so the guillemets in the label show that it
    // reads the display text and not the stored value.
    ds->FieldByName("Nombre")->OnGetText = [](TField* f, QString& text, bool) { text = "«" + f->AsString() + "»"; };
    label.SetDataSource(&src);
    label.SetDataField("Nombre");
    // The first record says Soria because the combo box above posted it there.
    EXPECT_EQ(s(label.text()), "«Soria»");
    ds->Next();
    EXPECT_EQ(s(label.text()), "«bilbao»");

    TDBImage image;
    image.SetDataSource(&notasSrc);
    image.SetDataField("Foto");
    QImage red(4, 3, QImage::Format_RGB32);
    red.fill(Qt::red);
    image.SetPicture(red);
    notas.Post();
    EXPECT_FALSE(notas.FieldByName("Foto")->IsNull());
    EXPECT_EQ(image.Picture().size(), QSize(4, 3));
}

TEST(DBGrid, FollowsTheDatasetAndKeepsTheMultipleSelection)
{
    auto ds = operarios();
    TDataSource src;
    src.SetDataSet(ds.get());
    TDBGrid grid;
    grid.SetDataSource(&src);
    EXPECT_EQ(grid.Columns().Count(), 6);
    EXPECT_FALSE(grid.Columns().Customized());
    ds->SetRecNo(3);
    // The link works both ways: record 3 makes row 2 current, and making row 1 current moves the
    // dataset to record 2. The column of the current index decides SelectedField.
    EXPECT_EQ(grid.currentIndex().row(), 2);
    grid.setCurrentIndex(grid.Model()->index(1, 1));
    EXPECT_EQ(ds->RecNo(), 2);
    EXPECT_EQ(s(grid.SelectedField()->FieldName()), "Nombre");

    grid.SetOptions(grid.Options() | dgMultiSelect | dgRowSelect);
    // Selecting through the selection model leaves the current index alone, so the dataset is
    // still on record 2 with rows 0 and 3 selected.
    grid.selectionModel()->select(grid.Model()->index(0, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    grid.selectionModel()->select(grid.Model()->index(3, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    EXPECT_EQ(grid.SelectedRows().Count(), 2);
    ds->SetRecNo(4);
    // Moving to record 4 must not clear the selection, as a plain change of current row would; row
    // 3 is still in it.
    EXPECT_TRUE(grid.SelectedRows().CurrentRowSelected());
    grid.SelectedRows().Delete();
    EXPECT_EQ(ds->RecordCount(), 2);
    EXPECT_EQ(grid.Model()->rowCount(), 2);

    grid.Columns().Clear();
    TColumn* c = grid.Columns().Add();
    c->FieldName = "Nombre";
    c->Title.Caption = "Nombre del operario";
    // Tells the grid that the column is filled in; from here the one column replaces the six
    // default ones.
    grid.Columns().Changed();
    EXPECT_EQ(grid.Model()->columnCount(), 1);
    EXPECT_EQ(s(grid.Model()->headerData(0, Qt::Horizontal).toString()), "Nombre del operario");
    EXPECT_EQ(c->Field(), ds->FieldByName("Nombre"));
}

// A character typed in an editable grid without rows starts its first row
// and goes into its first cell; a grid the user may not write in, or a key
// with Ctrl, starts nothing.
TEST(DBGrid, ACharacterTypedInAnEmptyEditableGridStartsItsFirstRow)
{
    // soloLectura goes to SetReadOnly, edicion decides dgEditing and mods goes with the key.
    // nuevaFila is the outcome: one row being inserted with 7 in its editor, or a dataset still
    // browsing with no rows.
    struct Caso {
        const char* nombre;
        bool soloLectura;
        bool edicion;
        Qt::KeyboardModifiers mods;
        bool nuevaFila;
    } casos[] = {
        {"editable", false, true, Qt::NoModifier, true},
        {"read-only", true, true, Qt::NoModifier, false},
        {"without editing", false, false, Qt::NoModifier, false},
        {"with Ctrl", false, true, Qt::ControlModifier, false},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        auto ds = operarios();
        while (!ds->IsEmpty())
            ds->Delete();
        TDataSource src;
        src.SetDataSet(ds.get());
        TDBGrid grid;
        grid.SetDataSource(&src);
        // The option is set or removed explicitly, so no case leans on the grid's default options.
        grid.SetOptions(c.edicion ? grid.Options() | dgEditing : grid.Options() & ~TDBGridOptions(dgEditing));
        grid.SetReadOnly(c.soloLectura);
        grid.show();
        // The cell editor is looked up below as the application's focus widget, which needs an
        // active window.
        QApplication::setActiveWindow(&grid);
        grid.setFocus();
        QApplication::processEvents();
        QTest::keyClick(&grid, Qt::Key_7, c.mods);
        QApplication::processEvents();
        EXPECT_EQ(ds->State(), c.nuevaFila ? dsInsert : dsBrowse);
        EXPECT_EQ(grid.Model()->rowCount(), c.nuevaFila ? 1 : 0);
        auto* celda = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        // The dash stands for no line edit having the focus. The "7" shows that the key that
        // started the row also reached the cell and was not lost on the way.
        EXPECT_EQ(celda ? s(celda->text()) : std::string("-"), c.nuevaFila ? "7" : "-");
        if (ds->State() == dsInsert)
            ds->Cancel();
    }
}

// A window that gives each field the width the user gave its column (as the
// programmable listing does) has the grid laid out again from inside the
// lay-out that set the width: the default columns are rebuilt under that
// run, which must not read the columns it held (AddressSanitizer tells).
TEST(DBGrid, AWidthThatChangesItsFieldLaysTheGridOutAgainWithinTheLayout)
{
    auto ds = operarios();
    TDataSource src;
    src.SetDataSet(ds.get());
    TDBGrid grid;
    // Turns pixels into characters: with a digit 7 pixels wide, a column of 78 gives (78 - 8) / 7
    // = 10. A width of 10 would give 0, which the handler raises to 1.
    const int digit = QFontMetrics(grid.font()).horizontalAdvance(QLatin1Char('0'));
    int widened = 0;
    // Connected before the source is set, so that the very first lay-out already runs into it.
    QObject::connect(grid.horizontalHeader(), &QHeaderView::sectionResized, &grid, [&](int column, int, int width) {
        ++widened;
        if (TField* f = grid.Model()->FieldAt(column))
            f->SetDisplayWidth(std::max(1, (width - 8) / digit));
    });
    grid.SetDataSource(&src);
    // Without a single resize the nested lay-out would never have run and the checks below would
    // prove nothing.
    EXPECT_GT(widened, 0);
    ASSERT_EQ(grid.Columns().Count(), 6);
    EXPECT_FALSE(grid.Columns().Customized());
    for (int i = 0; i < 6; ++i) {
        TField* f = grid.Columns().Items(i)->Field();
        ASSERT_TRUE(f) << i;
        // When the nested runs have ended, fields and columns must agree: the last width set is
        // the one its field was given.
        EXPECT_EQ(f->DisplayWidth(), (grid.columnWidth(i) - 8) / digit) << s(f->FieldName());
    }
}

// What the user does to the columns by their titles: a width given by
// dragging an edge stays the column's own (the grid's own widening of a cut
// title does not), a dragged title moves the column itself where the grid
// lets columns move, and a click on a title reaches the window only with the
// title-click option, naming the column under the mouse.
TEST(DBGrid, TitlesResizeMoveAndClickTheColumnsThemselves)
{
    auto ds = operarios();
    TDataSource src;
    src.SetDataSet(ds.get());
    TDBGrid grid;
    for (const char* n : {"Codigo", "Nombre", "Horas"}) {
        TColumn* c = grid.Columns().Add();
        c->FieldName = n;
        c->Width = 60;
    }
    // Far too long for 60 pixels, so the grid widens the section for it while the column's own
    // Width stays at 60.
    grid.Columns().Items(0)->Title.Caption = "Código del operario de la empresa";
    grid.SetDataSource(&src);
    grid.resize(600, 200);
    grid.show();
    QHeaderView* h = grid.horizontalHeader();
    EXPECT_GT(grid.columnWidth(0), 60);
    EXPECT_EQ(grid.Columns().Items(0)->Width, 60);
    // Resizing the section from code sends the same signal as dragging its edge.
    h->resizeSection(1, 130);
    grid.Columns().Changed();  // as a refresh lays the columns out again
    EXPECT_EQ(grid.Columns().Items(1)->Width, 130);
    EXPECT_EQ(grid.columnWidth(1), 130);

    QStringList movidas;
    grid.OnColumnMoved = [&](QObject*, int from, int to) { movidas << QString("%1>%2").arg(from).arg(to); };
    EXPECT_FALSE(h->sectionsMovable());
    grid.SetColumnsMovable(true);
    // Codigo, Nombre, Horas becomes Horas, Codigo, Nombre. The move goes into the columns, so the
    // header has to return to its plain order; keeping its own move as well would shift the titles
    // twice.
    h->moveSection(2, 0);
    EXPECT_EQ(s(grid.Columns().Items(0)->FieldName + " " + grid.Columns().Items(1)->FieldName), "Horas Codigo");
    EXPECT_EQ(h->visualIndex(0), 0) << "the view follows the columns' order";
    EXPECT_EQ(s(movidas.join(' ')), "2>0");

    QStringList clics;
    grid.OnTitleClick = [&](TColumn* c) { clics << c->FieldName; };
    auto clic = [&](int vista) {
        // The middle of the section, since a press near an edge would start a resize instead of a
        // click.
        QTest::mouseClick(h->viewport(), Qt::LeftButton, {},
                          QPoint(h->sectionViewportPosition(vista) + h->sectionSize(vista) / 2, h->height() / 2));
    };
    clic(1);
    EXPECT_TRUE(clics.isEmpty());
    grid.SetOptions(grid.Options() | dgTitleClick);
    // With Horas hidden, section 1 is Nombre, while item 1 of Columns() is Codigo. The click must
    // therefore be matched against the columns shown, not against the whole list.
    grid.Columns().Items(0)->Visible = false;
    grid.Columns().Changed();
    clic(1);
    EXPECT_EQ(s(clics.join(' ')), "Nombre");
}
