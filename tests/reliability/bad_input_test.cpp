/* The program over the malformed-input corpus, one file at a time in
   single-file mode, so that one refusal cannot hide the next. Every file must
   end with one of its result codes as the exit status and as the last line,
   with its status line (or, for the codes that print none, its message), with
   the cause on stderr where stdout does not name it, never with a crash or a
   hang, and never with "is done" unless its outputs are all there. */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>

#include "bad_corpus.h"
#include "fixtures.h"
#include "program_runner.h"

namespace {

/* Codes whose exits print a message but no "<file> is error" line. */
bool printsStatusLine(int code) { return code != 516 && code != 518 && code != 523 && code != 525; }

std::string stemOf(const std::string& name) { return name.substr(0, name.find('.')); }

bool endsWith(const std::string& text, const std::string& tail) {
  return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

std::string lastLine(const std::string& out) {
  if (out.empty()) return "";
  const size_t end = out.back() == '\n' ? out.size() - 1 : out.size();
  const size_t start = out.rfind('\n', end == 0 ? 0 : end - 1);
  return out.substr(start == std::string::npos ? 0 : start + 1, end - (start == std::string::npos ? 0 : start + 1));
}

void expectOutcome(const BadInput& input, const std::string& work, const ProgramResult& run) {
  SCOPED_TRACE(input.name + " (" + input.why + ")\nstdout:\n" + run.out + "stderr:\n" + run.err);
  ASSERT_EQ(run.signal, 0) << "the program was killed by a signal";
  ASSERT_LT(run.seconds, 60.0);
  EXPECT_EQ(run.out.rfind("Pixorant\n", 0), 0u);

  /* The result shows as the walk's last line and as the exit status. */
  const std::string last = lastLine(run.out);
  const auto code = std::find_if(input.results.begin(), input.results.end(),
                                 [&](int c) { return resultLine(c) == last; });
  ASSERT_NE(code, input.results.end()) << "unexpected last line: " << last;
  EXPECT_EQ(run.exitStatus, exitStatusFor(*code));

  const std::string stem = stemOf(input.name);
  const bool done = run.out.find(input.name + " is done\n") != std::string::npos;
  if (*code != 0) {
    EXPECT_FALSE(done);
    if (printsStatusLine(*code)) {
      EXPECT_NE(run.out.find(input.name + " is error\n"), std::string::npos);
    }
    if (!input.causeOnStdout) {
      EXPECT_NE(run.err.find(stem), std::string::npos) << "no stderr line names the file";
    }
    return;
  }
  if (input.kind == BadInput::Kind::kDirectory) {
    EXPECT_EQ(run.out, "Pixorant\nError: 0\n");
    return;
  }
  /* "done" only with the C source and its header complete on disk. */
  ASSERT_TRUE(done);
  const std::string source = readText(work + "/" + stem + ".bmp.c");
  const std::string header = readText(work + "/" + stem + ".bmp.h");
  EXPECT_NE(source.find("const T_IMAGE_INF img_inf_"), std::string::npos);
  EXPECT_TRUE(endsWith(source, "};\n"));
  EXPECT_TRUE(endsWith(header, " ;\r\n"));
}

TEST(BadInputs, EveryFileEndsInItsOwnClearResult) {
  int ran = 0;
  for (const BadInput& input : makeBadCorpus()) {
    TempDir work;
    /* Root reads any file whatever its mode: the unreadable file is given to
       the program run as nobody, owner of the directory. */
    ProgramLimits limits;
    if (input.kind == BadInput::Kind::kUnreadable && geteuid() == 0) {
      ASSERT_EQ(chown(work.path.c_str(), kNobodyId, kNobodyId), 0);
      limits.asNobody = true;
    }
    const std::string path = work.file(input.name);
    if (input.kind == BadInput::Kind::kDirectory) {
      std::filesystem::create_directory(path);
    } else {
      writeBytes(path, input.bytes);
      if (input.kind == BadInput::Kind::kUnreadable) chmod(path.c_str(), 0);
    }
    const ProgramResult result =
        runPixorant(work.path, {"-565", input.name, "0", "0", input.inputKind, "0", "0", "0"}, limits);
    expectOutcome(input, work.path, result);
    ++ran;
  }
  EXPECT_GE(ran, 90);
}

TEST(BadInputs, CorpusWriterLeavesEveryEntryAndAManifest) {
  TempDir work;
  const std::string directory = work.file("corpus");
  writeBadCorpus(directory);
  const std::vector<BadInput> corpus = makeBadCorpus();
  for (const BadInput& input : corpus) EXPECT_TRUE(pathExists(directory + "/" + input.name)) << input.name;
  const std::string manifest = readText(directory + "/MANIFEST");
  EXPECT_EQ(std::count(manifest.begin(), manifest.end(), '\n'), std::ptrdiff_t(corpus.size()) + 1);
  chmod((directory + "/unreadable.bmp").c_str(), 0600);  /* so that TempDir can remove it */
}

}  // namespace
