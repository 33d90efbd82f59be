/* The settings file: the loading rules over hand-made files, the bytes the
   two writers produce, and the cases where the file cannot be written or its
   name is held by a link, a FIFO, a device or a directory. */
#include "gui_test_support.h"
#include "settings_file.h"

#include <QTest>

#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

// Checks the settings file from outside: tests put bytes or another kind of node under its name,
// call loadSettings or saveSettings, then compare the return value, the process-wide
// dialogSettings and what the name holds afterwards. A load returns 1 when the file was read to
// its last key, otherwise 0, even where it has just written the defaults. Operations that might
// block or must be watched on stderr run in a forked child, whose exit status carries the result.
// The working directory and dialogSettings are shared state, so init() renews both before each
// test function and data row.
Q_DECLARE_METATYPE(std::string)

namespace {

/* bytes with the line that begins with keyPrefix replaced. */
std::string defaultsWithin(const std::string& bytes, const std::string& keyPrefix, const std::string& newLine) {
  // keyPrefix must occur in bytes and its line must end in CR LF. The cut takes that CR LF too, so
  // newLine brings its own; it may also hold two lines, as some failure rows use.
  size_t start = bytes.find(keyPrefix);
  size_t end = bytes.find("\r\n", start) + 2;
  return bytes.substr(0, start) + newLine + bytes.substr(end);
}

std::string defaultsWith(const std::string& keyPrefix, const std::string& newLine) {
  return defaultsWithin(kDefaultSettingsBytes, keyPrefix, newLine);
}

// A copy of the result and values of one load, taken because dialogSettings itself is overwritten
// by the next one.
struct Loaded {
  int result;
  int32_t outputFormatIndex, inputKind, dithering, endianness;
  uint32_t nestLimit;
  std::string compression, dithering_text;
};

Loaded loadFrom(const std::string& bytes) {
  writeWholeFile(kSettingsFileName, bytes);
  int result = SettingsFile().loadSettings();
  return {result,
          dialogSettings.outputFormatIndex,
          dialogSettings.inputKind,
          dialogSettings.dithering,
          dialogSettings.endianness,
          dialogSettings.nestLimit,
          dialogSettings.compressionVisibility,
          dialogSettings.ditheringVisibility};
}

struct ChildRun {
  int result;       /* the operation's, or -1 when it did not return */
  std::string err;  /* what it wrote to stderr */
};

/* Runs operation in a child process that SIGALRM ends after five seconds,
   so an operation that blocks fails the test instead of hanging it. */
ChildRun runInChild(int (*operation)()) {
  constexpr char kErrFile[] = "child-stderr.txt";
  // Empties the stdio buffers so the child does not start with a copy of output still pending in
  // the parent.
  std::fflush(nullptr);
  const pid_t child = ::fork();
  if (child == 0) {
    const int err = ::open(kErrFile, O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // 100 is neither 0 nor 1, so a failed redirection cannot pass for a result of the operation.
    if (err < 0 || ::dup2(err, STDERR_FILENO) < 0) std::_Exit(100);
    ::alarm(5);
    // _Exit skips exit handlers and static destructors, which belong to the parent's run. The
    // operation's result becomes the exit status, which holds 8 bits, enough for the 0 or 1
    // expected here.
    std::_Exit(operation());
  }
  int status = 0;
  // The test for child > 0 comes first because after a failed fork child is -1, and waitpid(-1)
  // would wait for any child at all.
  const bool ended = child > 0 && ::waitpid(child, &status, 0) == child;
  // A child ended by SIGALRM did not exit by itself, so WIFEXITED is false and the result is -1.
  // The error file is read here, before it is removed.
  ChildRun run{ended && WIFEXITED(status) ? WEXITSTATUS(status) : -1, readWholeFile(kErrFile)};
  ::unlink(kErrFile);
  return run;
}

// Plain functions, as runInChild takes a function pointer. Values that a load sets in the child
// are lost with it, so a test that needs them must load again in its own process.
int loadInChild() { return SettingsFile().loadSettings(); }
int saveInChild() { return SettingsFile().saveSettings(); }

/* The file type bits of what path names, the link itself for a link; 0 when nothing is there. */
mode_t typeOf(const char* path) {
  struct stat status {};
  return ::lstat(path, &status) == 0 ? status.st_mode & S_IFMT : 0;
}

/* Names of temporary files left in the current directory. */
std::string leftoverTemporaries() {
  std::string names;
  for (const auto& entry : std::filesystem::directory_iterator("."))
    if (entry.path().filename().string().starts_with(".pixorant-")) names += entry.path().filename().string() + " ";
  return names;
}

/* One stderr line that names the settings file. */
bool namesTheFile(const std::string& err) {
  const std::string start = std::string("pixorant: ") + kSettingsFileName + ": ";
  // The size check demands at least one character of cause between the prefix and the newline. The
  // first newline being the last byte means exactly one line was written.
  return err.starts_with(start) && err.size() > start.size() + 1 && err.find('\n') == err.size() - 1;
}

}  // namespace

class SettingsTest : public QObject {
  Q_OBJECT

  std::unique_ptr<TestDirectory> dir_;

private slots:
  void init() {
    dir_ = std::make_unique<TestDirectory>();
    resetDialogProcessState();
  }
  void cleanup() { dir_.reset(); }

  void missingFileWritesDefaults() {
    // Creating the file still counts as "not loaded", so the result is 0 although the values are
    // set.
    QCOMPARE(SettingsFile().loadSettings(), 0);
    QCOMPARE(readWholeFile(kSettingsFileName), std::string(kDefaultSettingsBytes));
    QCOMPARE(dialogSettings.outputFormatIndex, 0);
    QCOMPARE(dialogSettings.nestLimit, 3u);
    QCOMPARE(std::string(dialogSettings.compressionVisibility), std::string("invisible"));
    QCOMPARE(std::string(dialogSettings.ditheringVisibility), std::string("visible"));
  }

  /* Files that load: the value each key line gives. */
  void valueRules_data() {
    // Each row below must stream its values in the order of these columns.
    QTest::addColumn<std::string>("bytes");
    QTest::addColumn<int>("format");
    QTest::addColumn<int>("inputKind");
    QTest::addColumn<uint>("nest");
    QTest::addColumn<std::string>("compression");

    const std::string d = kDefaultSettingsBytes;
    QTest::newRow("defaults") << d << 0 << 0 << 3u << std::string("invisible");
    QTest::newRow("nest value right after the key") << defaultsWith("[DIR NEST]", "[DIR NEST]4\r\n") << 0 << 0 << 4u
                                                    << std::string("invisible");
    QTest::newRow("two equals signs") << defaultsWith("[DIR NEST]", "[DIR NEST] == 5\r\n") << 0 << 0 << 5u
                                      << std::string("invisible");
    QTest::newRow("digits then letters") << defaultsWith("[DIR OUTFILE]", "[DIR OUTFILE] = 12abc\r\n") << 12 << 0
                                         << 3u << std::string("invisible");
    QTest::newRow("nothing after the equals sign") << defaultsWith("[DIR INFILE]", "[DIR INFILE] =\r\n") << 0 << 0
                                                   << 3u << std::string("invisible");
    QTest::newRow("not a number") << defaultsWith("[DIR INFILE]", "[DIR INFILE] = PNG\r\n") << 0 << 0 << 3u
                                  << std::string("invisible");
    // The loader passes the number on as read; there is no range check at this level, so -25
    // arrives unchanged.
    QTest::newRow("negative and out of range") << defaultsWith("[DIR OUTFILE]", "[DIR OUTFILE] = -25\r\n") << -25
                                               << 0 << 3u << std::string("invisible");
    QTest::newRow("tab before the digits") << defaultsWith("[DIR NEST]", "[DIR NEST] =\t+4\r\n") << 0 << 0 << 4u
                                           << std::string("invisible");
    QTest::newRow("capital I") << defaultsWith("[Compression]", "[Compression] = Invisible\r\n") << 0 << 0 << 3u
                               << std::string("Invisible");
    QTest::newRow("trailing blank kept") << defaultsWith("[Compression]", "[Compression] = invisible \r\n") << 0 << 0
                                         << 3u << std::string("invisible ");
    // Only the pair CR LF ends a line, so a single CR is part of the value.
    QTest::newRow("lone CR inside the value") << defaultsWith("[Compression]", "[Compression] = a\rb\r\n") << 0 << 0
                                              << 3u << std::string("a\rb");
    QTest::newRow("comments anywhere")
        << std::string(";x\r\n[DIR NAME1] = c:\\\r\n\r\nfree text\r\n[DIR OUTFILE] = 2\r\n;c\r\n[DIR INFILE] = 1\r\n"
                       "[DIR DITHER] = 0\r\n  [indented is text]\r\n[DIR NEST] = 4\r\n[DIR ENDIANNESS] = 0\r\n"
                       "[Compression] = shown\r\n[Dithering] = visible\r\n")
        << 2 << 1 << 4u << std::string("shown");
    // Reading stops at the [Dithering] line. The second nest line and the unfinished last line
    // after it are not looked at, so nest stays 3.
    QTest::newRow("lines after the last key") << d + "[DIR NEST] = 5\r\ngarbage" << 0 << 0 << 3u
                                              << std::string("invisible");
    /* A line of 255 bytes without CR LF is dropped; its rest reads as a new line. */
    QTest::newRow("key after a full window") << std::string(255, ';') + d.substr(d.find("[DIR NAME1]")) << 0 << 0
                                             << 3u << std::string("invisible");
    // "[Compression] = " has 16 characters, so with 237 of value the line is 253 bytes, and 255
    // with its CR LF. One more character makes the load fail, as the "key line too long" row
    // shows.
    QTest::newRow("longest key line")
        << defaultsWith("[Compression]", "[Compression] = " + std::string(253 - 16, 'v') + "\r\n") << 0 << 0 << 3u
        << std::string(253 - 16, 'v');
  }

  void valueRules() {
    QFETCH(std::string, bytes);
    Loaded loaded = loadFrom(bytes);
    QCOMPARE(loaded.result, 1);
    QTEST(static_cast<int>(loaded.outputFormatIndex), "format");
    QTEST(static_cast<int>(loaded.inputKind), "inputKind");
    QTEST(static_cast<uint>(loaded.nestLimit), "nest");
    QTEST(loaded.compression, "compression");
    // A load that succeeds leaves the file byte for byte as it was, comments and odd spacing
    // included.
    QCOMPARE(readWholeFile(kSettingsFileName), bytes);
  }

  /* Files that do not load: the defaults replace them. */
  void failures_data() {
    QTest::addColumn<std::string>("bytes");
    const std::string d = kDefaultSettingsBytes;
    std::string lfOnly;
    for (char c : d)
      if (c != '\r') lfOnly += c;
    QTest::newRow("empty") << std::string();
    QTest::newRow("cut before the last key") << d.substr(0, d.find("[Dithering]"));
    // Drops the final CR LF: a last key line that is complete but not ended does not count.
    QTest::newRow("last line without CR LF") << d.substr(0, d.size() - 2);
    QTest::newRow("LF only") << lfOnly;
    std::string swapped = d;
    // The two lines are 18 bytes each with their CR LF, so 36 bytes are exchanged. Keys are
    // accepted in one fixed order only.
    swapped.replace(swapped.find("[DIR INFILE]"), 36, "[DIR DITHER] = 0\r\n[DIR INFILE] = 0\r\n");
    QTest::newRow("keys swapped") << swapped;
    // After the nest line the next key has to be [DIR ENDIANNESS], so a repeated key fails here,
    // while the same repeat after the last key is ignored.
    QTest::newRow("second nest line")
        << defaultsWith("[DIR NEST]", "[DIR NEST] = 4\r\n[DIR NEST] = 5\r\n");
    // A line that begins with a bracket must be the expected key; unlike free text or an indented
    // bracket it is not skipped.
    QTest::newRow("other bracket line") << defaultsWith("[DIR DITHER]", "[Other] = 1\r\n[DIR DITHER] = 0\r\n");
    QTest::newRow("lower-case key") << defaultsWith("[Dithering]", "[dithering] = visible\r\n");
    QTest::newRow("key line too long") << defaultsWith("[Compression]", "[Compression] = " +
                                                                            std::string(254 - 16, 'v') + "\r\n");
  }

  void failures() {
    QFETCH(std::string, bytes);
    // A value that differs from the default, so the 0 expected below proves that a failed load
    // resets the values in memory and not just the file.
    dialogSettings.outputFormatIndex = 17;
    Loaded loaded = loadFrom(bytes);
    QCOMPARE(loaded.result, 0);
    QCOMPARE(readWholeFile(kSettingsFileName), std::string(kDefaultSettingsBytes));
    QCOMPARE(loaded.outputFormatIndex, 0);
    QCOMPARE(loaded.nestLimit, 3u);
    QCOMPARE(loaded.compression, std::string("invisible"));
    QCOMPARE(loaded.dithering_text, std::string("visible"));
  }

  void parseNumbers_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("value");
    QTest::newRow("plain") << QByteArray("12") << 12;
    QTest::newRow("letters stop") << QByteArray("12abc") << 12;
    QTest::newRow("blanks and sign") << QByteArray(" \t-5") << -5;
    QTest::newRow("plus") << QByteArray("+7") << 7;
    QTest::newRow("no digits") << QByteArray("abc") << 0;
    QTest::newRow("empty") << QByteArray("") << 0;
    QTest::newRow("two signs") << QByteArray("--1") << 0;
    QTest::newRow("hex is not read") << QByteArray("0x10") << 0;
    // Numbers outside the 32-bit range stop at its ends instead of wrapping round.
    QTest::newRow("too large") << QByteArray("99999999999") << 2147483647;
    // Written as a subtraction because 2147483648 does not fit in an int, so negating that literal
    // would not give an int.
    QTest::newRow("too small") << QByteArray("-99999999999") << static_cast<int>(-2147483647 - 1);
  }

  void parseNumbers() {
    QFETCH(QByteArray, text);
    QTEST(static_cast<int>(parseSettingNumber(text.constData())), "value");
  }

  void saveWritesCurrentValues() {
    // Makes the old file 400 bytes longer than the defaults, so any old tail that survived the
    // save would show in the comparison.
    writeWholeFile(kSettingsFileName, std::string(kDefaultSettingsBytes) + std::string(400, 'x'));
    dialogSettings.outputFormatIndex = 25;
    dialogSettings.inputKind = 1;
    dialogSettings.dithering = 1;
    dialogSettings.endianness = -1;
    // The largest unsigned value is written as a signed number, -1. Read back, -1 converts to
    // 0xFFFFFFFF again, which the reload below checks.
    dialogSettings.nestLimit = 0xFFFFFFFFu;
    std::strcpy(dialogSettings.compressionVisibility, "invisible ");
    std::strcpy(dialogSettings.ditheringVisibility, "");
    QCOMPARE(SettingsFile().saveSettings(), 1);
    QCOMPARE(readWholeFile(kSettingsFileName),
             std::string(";----------------------------------------------\r\n"
                         "; Pixorant \"Para_config.dat\"\r\n"
                         ";----------------------------------------------\r\n"
                         "\r\n"
                         "[DIR NAME1] = c:\\\r\n"
                         "[DIR OUTFILE] = 25\r\n"
                         "[DIR INFILE] = 1\r\n"
                         "[DIR DITHER] = 1\r\n"
                         "[DIR NEST] = -1\r\n"
                         "[DIR ENDIANNESS] = -1\r\n"
                         "[Compression] = invisible \r\n"
                         "[Dithering] = \r\n"));
    /* What was saved loads back unchanged. */
    resetDialogProcessState();
    QCOMPARE(SettingsFile().loadSettings(), 1);
    QCOMPARE(dialogSettings.outputFormatIndex, 25);
    QCOMPARE(dialogSettings.nestLimit, 0xFFFFFFFFu);
    QCOMPARE(std::string(dialogSettings.compressionVisibility), std::string("invisible "));
  }

  void saveCreatesMissingFile() {
    QCOMPARE(SettingsFile().saveSettings(), 1);
    // After the reset the nest limit is 0 and both texts are empty. A save writes these current
    // values, not the defaults 3, "invisible" and "visible".
    std::string expected = defaultsWith("[DIR NEST]", "[DIR NEST] = 0\r\n");
    expected = defaultsWithin(expected, "[Compression]", "[Compression] = \r\n");
    expected = defaultsWithin(expected, "[Dithering]", "[Dithering] = \r\n");
    QCOMPARE(readWholeFile(kSettingsFileName), expected);
  }

  /* A name held by a directory, FIFO or device can be neither read as the
     file nor replaced: loading does not wait on it, nothing is reset, saving
     fails, each failure naming the file on stderr (this holds for root too). */
  void nameHeldByOtherKind_data() {
    QTest::addColumn<int>("kind");
    QTest::newRow("directory") << int(S_IFDIR);
    QTest::newRow("FIFO") << int(S_IFIFO);
    QTest::newRow("character device") << int(S_IFCHR);
  }

  void nameHeldByOtherKind() {
    QFETCH(int, kind);
    if (kind == S_IFDIR) {
      QVERIFY(::mkdir(kSettingsFileName, 0700) == 0);
      // A file inside the directory shows later that a failed save has not emptied it.
      writeWholeFile(std::string(kSettingsFileName) + "/inside", "kept");
    } else if (::mknod(kSettingsFileName, static_cast<mode_t>(kind) | 0666, ::makedev(1, 3)) != 0) {
      // Making a device node usually needs root's rights, so for other users that row is skipped
      // rather than failed.
      QSKIP("this user cannot make the node");
    }
    // A marker value: the checks after the load expect it unchanged.
    dialogSettings.outputFormatIndex = 9;

    // Runs in the child first, since opening a FIFO with no writer can block; the alarm then turns
    // the wait into a result of -1.
    const ChildRun load = runInChild(loadInChild);
    QCOMPARE(load.result, 0);
    QVERIFY2(namesTheFile(load.err), load.err.c_str());
    /* Shown not to block: now once more here, to see the values. */
    QCOMPARE(SettingsFile().loadSettings(), 0);
    QCOMPARE(dialogSettings.outputFormatIndex, 9);
    // Unlike a file with bad contents, a name that cannot be replaced does not bring the defaults
    // into memory: the nest limit stays at the reset value 0, not 3.
    QCOMPARE(dialogSettings.nestLimit, 0u);
    QCOMPARE(dialogSettings.compressionVisibility[0], '\0');

    const ChildRun save = runInChild(saveInChild);
    QCOMPARE(save.result, 0);
    QVERIFY2(namesTheFile(save.err), save.err.c_str());
    // The node must still be of its first kind, so the failed save has neither removed nor
    // replaced it.
    QCOMPARE(int(typeOf(kSettingsFileName)), kind);
    if (kind == S_IFDIR) QCOMPARE(readWholeFile(std::string(kSettingsFileName) + "/inside"), std::string("kept"));
    QCOMPARE(leftoverTemporaries(), std::string());
  }

  /* A symbolic link of the file's name, whatever it points to, is replaced
     by the file; what it points to is neither written nor created, and a
     FIFO there is not waited on. */
  void linkIsReplacedNotFollowed_data() {
    QTest::addColumn<QString>("pointee");
    QTest::addColumn<bool>("save");
    // Gives six rows: each of the three link targets once with a load and once with a save.
    for (bool save : {false, true}) {
      const char* operation = save ? "save" : "load";
      QTest::addRow("%s, other file", operation) << "notes.txt" << save;
      QTest::addRow("%s, nothing there", operation) << "missing.txt" << save;
      QTest::addRow("%s, FIFO", operation) << "pipe" << save;
    }
  }

  void linkIsReplacedNotFollowed() {
    QFETCH(QString, pointee);
    QFETCH(bool, save);
    const std::string notes = "my notes\r\n[DIR NAME1] = d:\\\r\n";
    writeWholeFile("notes.txt", notes);
    QVERIFY(::mkfifo("pipe", 0600) == 0);
    QVERIFY(::symlink(pointee.toUtf8().constData(), kSettingsFileName) == 0);
    // These are the default values except for the format, so a saved file must differ from the
    // defaults in the [DIR OUTFILE] line alone.
    dialogSettings.outputFormatIndex = 8;
    dialogSettings.nestLimit = 3;
    std::strcpy(dialogSettings.compressionVisibility, "invisible");
    std::strcpy(dialogSettings.ditheringVisibility, "visible");

    const ChildRun run = runInChild(save ? saveInChild : loadInChild);
    // A load gives 0 because the link is not read as a settings file; the defaults take its place
    // without a message on stderr.
    QCOMPARE(run.result, save ? 1 : 0);
    QCOMPARE(run.err, std::string());
    QCOMPARE(typeOf(kSettingsFileName), mode_t(S_IFREG));
    QCOMPARE(readWholeFile(kSettingsFileName),
             save ? defaultsWith("[DIR OUTFILE]", "[DIR OUTFILE] = 8\r\n") : std::string(kDefaultSettingsBytes));
    QCOMPARE(readWholeFile("notes.txt"), notes);
    QCOMPARE(typeOf("missing.txt"), mode_t(0));
    QCOMPARE(typeOf("pipe"), mode_t(S_IFIFO));
    QCOMPARE(leftoverTemporaries(), std::string());
  }

  /* Without root's rights: a read-only directory gets no default file, and a
     read-only file cut short keeps the values read before the cut. Root
     writes into read-only places, so a root test drops to nobody, owner of
     the directory, in a child process. */
  void readOnlyPlaces() {
    if (::geteuid() != 0) {
      QVERIFY(readOnlyPlacesHold());
      return;
    }
    constexpr uid_t kNobody = 65534;
    // Only the owner or root may change a directory's mode, so the child needs to own it for its
    // chmod calls.
    QVERIFY(::chown(".", kNobody, kNobody) == 0);
    std::fflush(nullptr);
    const pid_t child = ::fork();
    if (child == 0) {
      // The order matters: setuid comes last because it gives up the right to change the groups.
      const bool dropped = ::setgroups(0, nullptr) == 0 && ::setgid(kNobody) == 0 && ::setuid(kNobody) == 0;
      // Leaves at once, so the child does not run cleanup() and remove the directory the parent
      // still uses.
      std::_Exit(dropped && readOnlyPlacesHold() ? 0 : 1);
    }
    int status = 0;
    QVERIFY(child > 0 && ::waitpid(child, &status, 0) == child);
    QVERIFY(WIFEXITED(status));
    QCOMPARE(WEXITSTATUS(status), 0);
  }

 private:
  /* The read-only checks; each failure is named on stderr. */
  static bool readOnlyPlacesHold() {
    bool holds = true;
    // Records a failure and goes on, so the directory gets its rights back and later checks still
    // run. A failure noted by QTest inside the forked child would stay in the child's memory;
    // stderr and the exit status do reach the outside.
    const auto expect = [&holds](bool condition, const char* what) {
      if (!condition) std::fprintf(stderr, "readOnlyPlaces: %s\n", what);
      holds = holds && condition;
    };
    // Mode 0500 lets the owner list and enter the directory but not create or rename anything in
    // it.
    expect(::chmod(".", 0500) == 0, "chmod of the directory");
    const int result = SettingsFile().loadSettings();
    // Looked up before the mode is changed back, while the directory is still as the load found
    // it.
    const bool created = ::access(kSettingsFileName, F_OK) == 0;
    ::chmod(".", 0700);
    expect(result == 0, "load from a read-only directory fails");
    expect(!created, "no default file in a read-only directory");
    expect(dialogSettings.nestLimit == 0u, "nest limit left alone");

    const std::string bytes = defaultsWith("[DIR OUTFILE]", "[DIR OUTFILE] = 7\r\n");
    // Cuts the text just before [DIR ENDIANNESS], so format 7 and nest limit 3 are read and the
    // two visibility texts are not.
    writeWholeFile(kSettingsFileName, bytes.substr(0, bytes.find("[DIR ENDIANNESS]")));
    // The directory is writable again by now, so here it is the file's own mode that is tested.
    expect(::chmod(kSettingsFileName, 0400) == 0, "chmod of the file");
    expect(SettingsFile().loadSettings() == 0, "load of a cut-short file fails");
    // Values take effect line by line, not all together at the end, so those before the cut remain
    // although the load returns 0.
    expect(dialogSettings.outputFormatIndex == 7, "format read before the cut");
    expect(dialogSettings.nestLimit == 3u, "nest limit read before the cut");
    expect(dialogSettings.compressionVisibility[0] == '\0', "values after the cut left alone");
    return holds;
  }
};

// Uses a core application without a GUI, so these tests need no display.
QTEST_GUILESS_MAIN(SettingsTest)
#include "settings_test.moc"
