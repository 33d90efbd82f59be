/* A real conversion started from the dialog through the batch entry, and the
   program's two modes seen from outside: no display, and batch mode without
   any window system. */
#include "converter_dialog.h"
#include "dialog_templates.h"
#include "fixtures.h"
#include "gui_test_support.h"
#include "run_entry.h"
#include "settings_file.h"

#include <QComboBox>
#include <QLabel>
#include <QProcess>
#include <QProcessEnvironment>
#include <QPushButton>
#include <QTest>

#include <filesystem>
#include <memory>

namespace {

uint32_t gradient(int x, int y) { return 0xFF000000u | static_cast<uint32_t>(x * 40) << 16 | static_cast<uint32_t>(y * 60); }

struct ProgramRun {
  int exitCode;
  QByteArray out;
  QByteArray err;
};

ProgramRun runProgram(const QStringList& arguments, const QProcessEnvironment& environment) {
  QProcess program;
  program.setProcessEnvironment(environment);
  program.start(QStringLiteral(PIXORANT_PROGRAM), arguments);
  if (!program.waitForFinished(60000)) program.kill();
  return {program.exitStatus() == QProcess::NormalExit ? program.exitCode() : -1, program.readAllStandardOutput(),
          program.readAllStandardError()};
}

QProcessEnvironment withoutDisplay() {
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) environment.remove(name);
  return environment;
}

}  // namespace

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
    resetDialogProcessState();
  }
  void cleanup() { dir_.reset(); }

  void convertDirectoryFromDialog() {
    namespace fs = std::filesystem;
    fs::create_directories(dir_->filePath("images/inner"));
    writeBytes(dir_->filePath("images/a.bmp"), makeTrueColourBmp(4, 3, 24, gradient));
    writeBytes(dir_->filePath("images/inner/b.bmp"), makeTrueColourBmp(2, 2, 32, gradient));
    fs::create_directories(dir_->filePath("out"));
    fs::current_path(dir_->filePath("out"));
    writeWholeFile(kSettingsFileName, kDefaultSettingsBytes);

    const std::string images = dir_->filePath("images");
    /* The program's runner: one session, the dialog's nesting choice. */
    BatchSession session;
    const BatchRunner runner = [&session](int count, char** vector) {
      session.nestLimit = dialogSettings.nestLimit;
      return runBatch(session, count, vector);
    };
    ConverterDialog dialog(runner, [&](QWidget*, const std::string&) { return images; });
    dialog.initialise();
    dialog.show();
    auto* formats = qobject_cast<QComboBox*>(findControl(dialog, kIdFormatList));
    auto* compressions = qobject_cast<QComboBox*>(findControl(dialog, kIdCompressionList));
    formats->setCurrentIndex(2);
    emit formats->activated(2);
    compressions->setCurrentIndex(1);
    emit compressions->activated(1);
    QCOMPARE(compressions->currentText(), QStringLiteral("RLE16 L8"));
    qobject_cast<QPushButton*>(findControl(dialog, kIdDirectorySet))->click();
    qobject_cast<QPushButton*>(findControl(dialog, kIdConvertStart))->click();

    QCOMPARE(qobject_cast<QLabel*>(findControl(dialog, kIdStatusLine))->text(), QStringLiteral("Convertion is completed."));
    for (const char* output : {"a.bmp.c", "a.bmp.h", "b.bmp.c", "b.bmp.h"}) QVERIFY2(fs::exists(output), output);
    std::string source = readWholeFile("a.bmp.c");
    QVERIFY(source.find("0x") != std::string::npos);
    std::string list = readWholeFile(dir_->filePath("converted_images/rle_compress.lst"));
    QVERIFY2(list.find("a.bmp,") != std::string::npos, list.c_str());
    QVERIFY(readWholeFile(kSettingsFileName).find("[DIR OUTFILE] = 2\r\n") != std::string::npos);
  }

  void programWithoutDisplay() {
    ProgramRun run = runProgram({}, withoutDisplay());
    QCOMPARE(run.exitCode, 1);
    QVERIFY(run.out.isEmpty());
    QCOMPARE(run.err.count('\n'), 1);
    QVERIFY(run.err.startsWith("pixorant: "));
    QVERIFY(!std::filesystem::exists(kSettingsFileName));
  }

  /* Batch mode creates no QApplication: it runs where Qt could not start. */
  void batchModeNeedsNoDisplay() {
    QProcessEnvironment environment = withoutDisplay();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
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

QTEST_MAIN(ConversionTest)
#include "conversion_test.moc"
