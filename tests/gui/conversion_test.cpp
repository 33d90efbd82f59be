/* A real conversion started from the dialog through the batch entry, the
   preview of the last file it finished, and the program's modes seen from outside: the
   dialog program started in its place, no display, batch mode without any
   window system and without loading Qt at all. */
#include "converter_dialog.h"
#include "dialog_templates.h"
#include "fixtures.h"
#include "gui_test_support.h"
#include "last_conversion.h"
#include "preview_window.h"
#include "run_entry.h"
#include "settings_file.h"

#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QProcess>
#include <QProcessEnvironment>
#include <QPushButton>
#include <QTest>

#include <filesystem>
#include <memory>
#include <string>

namespace {

// Starts conversions through the dialog's own controls, and runs the built program as a child
// process to see its modes from outside. In the dialog tests sessionRunner connects
// ConverterDialog to runBatch with a session the test owns, so the test can compare the session's
// lastDone with what the preview shows. The process tests use runProgram for the exit code and
// both streams, mostly with the display variables removed. A fresh directory and a reset of the
// dialog's process-wide state come before each test.
uint32_t gradient(int x, int y) { return 0xFF000000u | static_cast<uint32_t>(x * 40) << 16 | static_cast<uint32_t>(y * 60); }

struct ProgramRun {
  int exitCode;
  QByteArray out;
  QByteArray err;
};

ProgramRun runProgram(const QStringList& arguments, const QProcessEnvironment& environment,
                      const QString& path = QStringLiteral(PIXORANT_PROGRAM)) {
  QProcess program;
  program.setProcessEnvironment(environment);
  program.start(path, arguments);
  // The limit is 60 seconds, because a child that opened a window would not end by itself.
  if (!program.waitForFinished(60000)) program.kill();
  // A child ended by a crash or a signal gives -1, which cannot be mistaken for the expected 0 or
  // 1.
  return {program.exitStatus() == QProcess::NormalExit ? program.exitCode() : -1, program.readAllStandardOutput(),
          program.readAllStandardError()};
}

/* The program's runner (dialog_main.cpp): one session, the dialog's nesting
   choice. */
BatchRunner sessionRunner(BatchSession& session) {
  // Holds the session by reference, so it must outlive the dialog. The tests declare the session
  // first, and it is therefore destroyed last.
  return [&session](int count, char** vector) {
    // Copied at every run, so a choice made in the dialog between two runs takes effect.
    session.nestLimit = dialogSettings.nestLimit;
    // Has to run before lastDone is read, because the run sets or clears it.
    const int result = runBatch(session, count, vector);
    return BatchOutcome{result, session.lastDone};
  };
}

QProcessEnvironment withoutDisplay() {
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  // QT_QPA_PLATFORM goes too: an inherited value such as "offscreen" would let Qt start without a
  // display.
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) environment.remove(name);
  return environment;
}

}  // namespace

// Qt Test calls the private slots: initTestCase once, init and cleanup around each test and each
// data row. A slot ending in _data supplies the rows for the test of the same name.
class ConversionTest : public QObject {
  Q_OBJECT

  std::unique_ptr<TestDirectory> dir_;

private slots:
  void initTestCase() {
    prepareTestApplication();
    char name[] = "pixorant";
    char* argv[] = {name, nullptr};
    setProcessCommandLine(1, argv);
  }
  void init() {
    dir_ = std::make_unique<TestDirectory>();
    // The tests share one process, so settings left by one dialog would reach the next.
    resetDialogProcessState();
  }
  void cleanup() { dir_.reset(); }

  void convertDirectoryFromDialog() {
    namespace fs = std::filesystem;
    fs::create_directories(dir_->filePath("images/inner"));
    writeBytes(dir_->filePath("images/a.bmp"), makeTrueColourBmp(4, 3, 24, gradient));
    // One level down, so this file is converted only if the dialog's nesting choice reaches the
    // runner.
    writeBytes(dir_->filePath("images/inner/b.bmp"), makeTrueColourBmp(2, 2, 32, gradient));
    fs::create_directories(dir_->filePath("out"));
    // The settings file and the converted files are both looked up by relative names, so the
    // working directory must be set before either is written.
    fs::current_path(dir_->filePath("out"));
    // Without a settings file the dialog would write the defaults and show its reset box.
    writeWholeFile(kSettingsFileName, kDefaultSettingsBytes);

    const std::string images = dir_->filePath("images");
    BatchSession session;
    // The second function stands in for the directory chooser and returns the path without opening
    // a window.
    ConverterDialog dialog(sessionRunner(session), [&](QWidget*, const std::string&) { return images; });
    dialog.initialise();
    dialog.show();
    auto* formats = qobject_cast<QComboBox*>(findControl(dialog, kIdFormatList));
    auto* compressions = qobject_cast<QComboBox*>(findControl(dialog, kIdCompressionList));
    formats->setCurrentIndex(2);
    // setCurrentIndex does not emit activated, which Qt keeps for a choice by the user, so the
    // test emits it itself. Position 2 of the list is RGB565.
    emit formats->activated(2);
    compressions->setCurrentIndex(1);
    emit compressions->activated(1);
    // Makes sure that position 1 is the expected code before the run depends on it.
    QCOMPARE(compressions->currentText(), QStringLiteral("RLE16 L8"));
    // The directory has to be set before the start button is used. click() calls the connected
    // slots directly, so the status line can be read on the next line.
    qobject_cast<QPushButton*>(findControl(dialog, kIdDirectorySet))->click();
    qobject_cast<QPushButton*>(findControl(dialog, kIdConvertStart))->click();

    QCOMPARE(qobject_cast<QLabel*>(findControl(dialog, kIdStatusLine))->text(), QStringLiteral("Convertion is completed."));
    // Outputs of the inner directory land beside those of the outer one.
    for (const char* output : {"a.bmp.c", "a.bmp.h", "b.bmp.c", "b.bmp.h"}) QVERIFY2(fs::exists(output), output);
    std::string source = readWholeFile("a.bmp.c");
    QVERIFY(source.find("0x") != std::string::npos);
    // The list goes beside the input directory, not into the working directory.
    std::string list = readWholeFile(dir_->filePath("converted_images/rle_compress.lst"));
    QVERIFY2(list.find("a.bmp,") != std::string::npos, list.c_str());
    QVERIFY(readWholeFile(kSettingsFileName).find("[DIR OUTFILE] = 2\r\n") != std::string::npos);
  }

  /* After a real run from the dialog, the session's lastDone is the last
     file the walk finished and Preview shows exactly that file: the deepest
     level the nesting choice reaches, last in order; after a failed run the
     last file before the failure, not one the walk never reached. Files
     named "bad" hold no bitmap. */
  void previewOfTheRunsLastFinishedFile_data() {
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QString>("status");
    QTest::addColumn<QString>("lastDone");
    // zz, 1 and 2 are three levels below the root, which the default settings still reach. f.bmp
    // lies on the fourth level and is not visited.
    QTest::newRow("nested tree") << QStringList{"a.bmp", "zz/1/2/e.bmp", "zz/1/2/3/f.bmp"}
                                 << "Convertion is completed." << "zz/1/2/e.bmp";
    // c-bad.bmp ends the run before d.bmp, so b.bmp stays the last file done.
    QTest::newRow("later file fails") << QStringList{"a.bmp", "b.bmp", "c-bad.bmp", "d.bmp"}
                                      << "Conversion failed (result 1)." << "b.bmp";
    // bad.bmp sorts before later.bmp, so the run stops before anything is finished.
    QTest::newRow("no file done") << QStringList{"bad.bmp", "later.bmp"} << "Conversion failed (result 1)."
                                  << "";
  }

  void previewOfTheRunsLastFinishedFile() {
    QFETCH(QStringList, files);
    QFETCH(QString, status);
    QFETCH(QString, lastDone);
    namespace fs = std::filesystem;
    const std::string images = dir_->filePath("images");
    for (const QString& name : files) {
      const fs::path path = fs::path(images) / name.toStdString();
      fs::create_directories(path.parent_path());
      if (name.contains("bad"))
        writeWholeFile(path.string(), "not a bitmap");
      else
        writeBytes(path.string(), makeTrueColourBmp(4, 3, 24, gradient));
    }
    fs::create_directories(dir_->filePath("out"));
    fs::current_path(dir_->filePath("out"));
    writeWholeFile(kSettingsFileName, kDefaultSettingsBytes);
    BatchSession session;
    // Left over on purpose: the row without a finished file expects it to be cleared.
    session.lastDone = "from an earlier run";
    ConverterDialog dialog(sessionRunner(session), [&](QWidget*, const std::string&) { return images; });
    dialog.initialise();
    auto* formats = qobject_cast<QComboBox*>(findControl(dialog, kIdFormatList));
    formats->setCurrentIndex(2);
    emit formats->activated(2);
    qobject_cast<QPushButton*>(findControl(dialog, kIdDirectorySet))->click();
    qobject_cast<QPushButton*>(findControl(dialog, kIdConvertStart))->click();
    QCOMPARE(qobject_cast<QLabel*>(findControl(dialog, kIdStatusLine))->text(), status);
    const std::string expected = lastDone.isEmpty() ? "" : images + "/" + lastDone.toStdString();
    QCOMPARE(session.lastDone, expected);

    // The second entry of the dialog's menu opens the preview.
    dialog.findChild<QMenu*>()->actions()[1]->trigger();
    auto* window = dialog.findChild<PreviewWindow*>();
    QVERIFY(window != nullptr);
    // The window opens in this case too, but with a message in place of an image.
    if (lastDone.isEmpty()) {
      QCOMPARE(window->findChild<QLabel*>(QStringLiteral("message"))->text(),
               QStringLiteral("No image of the last run can be shown: the run converted no image"));
      return;
    }
    QCOMPARE(window->findChild<QLabel*>(QStringLiteral("path"))->text(), QString::fromStdString(expected));
    // The size is that of the bitmaps written above, the format the one chosen at position 2. The
    // text after the comma is left open.
    QVERIFY(window->findChild<QLabel*>(QStringLiteral("metrics"))->text().startsWith("RGB565, 4 × 3 pixels, "));
  }

  void programWithoutDisplay() {
    ProgramRun run = runProgram({}, withoutDisplay());
    QCOMPARE(run.exitCode, 1);
    QVERIFY(run.out.isEmpty());
    // One line break means the whole message is a single line.
    QCOMPARE(run.err.count('\n'), 1);
    QVERIFY(run.err.startsWith("pixorant: "));
    QVERIFY2(run.err.contains("pixorant convert"), run.err.constData());
    // The program gave up before the dialog wrote its settings.
    QVERIFY(!std::filesystem::exists(kSettingsFileName));
  }

  /* -h, --help and --version are the program's own, exit 0 and name the
     modern command; every other batch call keeps the 8-argument usage. */
  void programHelpAndVersion() {
    for (const char* option : {"-h", "--help"}) {
      ProgramRun help = runProgram({option}, withoutDisplay());
      QCOMPARE(help.exitCode, 0);
      QVERIFY(help.err.isEmpty());
      QVERIFY2(help.out.contains("pixorant convert [OPTIONS] INPUT...") && help.out.contains("pixorant --version"),
               help.out.constData());
    }
    ProgramRun version = runProgram({"--version"}, withoutDisplay());
    QCOMPARE(version.exitCode, 0);
    // Both ways to ask for the version must print the same text.
    QCOMPARE(version.out, runProgram({"convert", "--version"}, withoutDisplay()).out);
    QVERIFY(version.out.startsWith("pixorant 1."));
    // The options count only as an exact first argument: "--helpx" is a different text, and
    // "--help" after "-565" comes second, so both get the usage and exit code 1.
    for (const QStringList& batch : {QStringList{"--helpx"}, QStringList{"-565", "--help"}}) {
      ProgramRun usage = runProgram(batch, withoutDisplay());
      QCOMPARE(usage.exitCode, 1);
      QVERIFY(usage.out.startsWith("Pixorant\n\n\nUsage: "));
    }
  }

  /* Without arguments the program becomes pixorant-dialog (same process),
     which opens the dialog in the current directory: its first sign is the
     default settings file, written before the reset box shows. */
  void dialogProgramReplacesTheProgram() {
    QProcess program;
    QProcessEnvironment environment = withoutDisplay();
    // Lets Qt open the dialog without a display.
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    program.setProcessEnvironment(environment);
    program.start(QStringLiteral(PIXORANT_PROGRAM), {});
    QVERIFY(program.waitForStarted());
    // Also ends when the child stops, so an early failure does not use up the whole minute; the
    // next check tells the two outcomes apart.
    QVERIFY(QTest::qWaitFor(
        [&] { return std::filesystem::exists(kSettingsFileName) || program.state() == QProcess::NotRunning; },
        60000));
    QCOMPARE(program.state(), QProcess::Running);
    // With an error code read_symlink does not throw, so the child is still killed before the
    // result is judged.
    std::error_code error;
    // On Linux this link names the program a process is running now. It must be read while the
    // child lives, and it shows the replacement under the same process id.
    const std::filesystem::path image =
        std::filesystem::read_symlink("/proc/" + std::to_string(program.processId()) + "/exe", error);
    program.kill();
    program.waitForFinished();
    QVERIFY2(!error, error.message().c_str());
    QCOMPARE(image.filename().string(), std::string("pixorant-dialog"));
    QCOMPARE(readWholeFile(kSettingsFileName), std::string(kDefaultSettingsBytes));
  }

  /* A program whose dialog program is missing says where it looked. */
  void dialogProgramMissing() {
    // The copy stands alone in a new directory, with no pixorant-dialog beside it.
    const QString copy = QString::fromStdString(dir_->filePath("pixorant"));
    std::filesystem::copy_file(PIXORANT_PROGRAM, copy.toStdString());
    ProgramRun run = runProgram({}, QProcessEnvironment::systemEnvironment(), copy);
    QCOMPARE(run.exitCode, 1);
    QVERIFY(run.out.isEmpty());
    QCOMPARE(run.err.count('\n'), 1);
    QVERIFY2(run.err.startsWith("pixorant: cannot start the dialog program ") && run.err.contains("pixorant-dialog"),
             run.err.constData());
  }

  /* Only the dialog loads Qt: the loader's own report (LD_DEBUG=libs) of
     every library a run opens, dialog mode included as the check that the
     report names Qt's libraries when they are loaded. */
  void onlyTheDialogLoadsQt_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("loadsQt");
    QTest::newRow("batch run") << QStringList{"-565", "empty", "0", "0", "0", "0", "0", "0"} << false;
    QTest::newRow("batch usage") << QStringList{"-565"} << false;
    QTest::newRow("convert") << QStringList{"convert", "empty", "-o", "out"} << false;
    QTest::newRow("help") << QStringList{"--help"} << false;
    QTest::newRow("dialog without display") << QStringList{} << true;
  }

  void onlyTheDialogLoadsQt() {
    QFETCH(QStringList, arguments);
    QFETCH(bool, loadsQt);
    // The batch and convert rows name this directory, which must exist before they run.
    std::filesystem::create_directories("empty");
    QProcessEnvironment environment = withoutDisplay();
    // The dynamic loader writes its report to stderr, and the variable stays set when the program
    // is replaced by the dialog.
    environment.insert(QStringLiteral("LD_DEBUG"), QStringLiteral("libs"));
    ProgramRun run = runProgram(arguments, environment);
    // Proves that there is a report at all; without one, the absence of "libQt6" would say
    // nothing.
    QVERIFY2(run.err.contains("calling init: "), run.err.left(2000).constData());
    QCOMPARE(run.err.contains("libQt6"), loadsQt);
  }

  /* Batch mode creates no QApplication: it runs where Qt could not start. */
  void batchModeNeedsNoDisplay() {
    QProcessEnvironment environment = withoutDisplay();
    // This platform needs an X server, so a run that started Qt would fail here.
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    // Seven arguments, one too few, which must still lead to the usage text.
    ProgramRun usage = runProgram({"-565", "in", "0", "0", "0", "0", "0"}, environment);
    QCOMPARE(usage.exitCode, 1);
    QVERIFY(usage.out.startsWith("Pixorant\n\n\nUsage: "));

    std::filesystem::create_directories(dir_->filePath("images"));
    writeBytes(dir_->filePath("images/a.bmp"), makeTrueColourBmp(4, 3, 24, gradient));
    ProgramRun run = runProgram({"-565", QString::fromStdString(dir_->filePath("images")), "0", "0", "0", "0", "0",
                                 "0"},
                                environment);
    QCOMPARE(run.exitCode, 0);
    QVERIFY(std::filesystem::exists("a.bmp.c"));
    QVERIFY(!std::filesystem::exists(kSettingsFileName));
  }
};

// Supplies main with the application object that widgets need. The moc output is included below
// because the Q_OBJECT class is defined in a source file, not in a header.
QTEST_MAIN(ConversionTest)
#include "conversion_test.moc"
