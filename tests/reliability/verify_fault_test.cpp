/* Every written array is decoded again before the file counts as done: a
   run whose encoder is made to corrupt its stream (a library preloaded in
   front of Vantrel, outside the program) fails that file with result 1 and
   a stderr line naming the array and the first differing byte, and leaves
   no output; without the fault the same run is done. */
#include <gtest/gtest.h>

#include "fixtures.h"
#include "program_runner.h"

namespace {

uint32_t stripes(int x, int y) { return 0xFF000000u | (x < 10 ? 0xFF0000u : 0x0000FFu) | uint32_t(y); }

TEST(Verification, CorruptEncoderOutputFailsTheFile) {
  struct Case {
    const char* outputKind;
    const char* output;
  };
  for (const Case& c : {Case{"0", "a.bmp.c"}, Case{"2", "a.bmp.raw.bin"}}) {
    SCOPED_TRACE(c.outputKind);
    TempDir work;
    writeBytes(work.file("a.bmp"), makeTrueColourBmp(20, 4, 24, stripes));
    const std::vector<std::string> args = {"-565", "a.bmp", c.outputKind, "12", "0", "0", "0", "0"};

    ProgramLimits faulty;
    faulty.environment = {"LD_PRELOAD=" CORRUPT_ENCODER_LIBRARY,
                          "ASAN_OPTIONS=verify_asan_link_order=0:detect_leaks=0"};
    ProgramResult run = runPixorant(work.path, args, faulty);
    EXPECT_EQ(run.out, "Pixorant\na.bmp is error\nError: 1\n");
    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_NE(run.err.find("a.bmp: verification failed: image_a differs from the converted plane at byte "),
              std::string::npos)
        << run.err;
    EXPECT_FALSE(pathExists(work.file(c.output)));

    run = runPixorant(work.path, args);
    EXPECT_EQ(run.out, "Pixorant\na.bmp is done\nError: 0\n");
    EXPECT_TRUE(pathExists(work.file(c.output)));
  }
}

}  // namespace
