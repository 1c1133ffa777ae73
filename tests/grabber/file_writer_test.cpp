#include "grabber/file_writer.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <vector>

#include "support/scratch_directory.h"

namespace talven::grabber {
namespace {

namespace fs = std::filesystem;

std::vector<uint8_t> Bytes(const std::string& text) { return {text.begin(), text.end()}; }

TEST(AtomicFileWriterTest, ReplacesTheFileWholeOrLeavesTheOldOne) {
  testing::ScratchDirectory work;
  AtomicFileWriter writer;
  work.WriteFile("latest.png", "old picture");

  EXPECT_EQ(writer.Replace(work.Path() / "latest.png", Bytes("new picture")), 0);
  EXPECT_EQ(work.ReadFile("latest.png"), "new picture");
  EXPECT_EQ(work.Names(), std::vector<std::string>{"latest.png"});

  EXPECT_EQ(writer.Replace(work.Path() / "missing" / "latest.png", Bytes("x")), ENOENT);
  EXPECT_EQ(work.Names(), std::vector<std::string>{"latest.png"});
}

// New files are made as any other: readable by others (a web server) as the umask allows.
TEST(AtomicFileWriterTest, NewFilesTakeTheUsualPermissions) {
  testing::ScratchDirectory work;
  const mode_t previous = umask(022);
  EXPECT_EQ(AtomicFileWriter().Replace(work.Path() / "a.png", Bytes("x")), 0);
  umask(previous);
  EXPECT_EQ(fs::status(work.Path() / "a.png").permissions(),
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read);
}

// A write the system refuses half-way (here a file size limit, as a full disk would refuse it): the
// older file stays whole and no temporary file is left. In a child process, which the limit binds.
TEST(AtomicFileWriterTest, AWriteRefusedHalfWayLeavesTheOlderFileAndNoLeftovers) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  testing::ScratchDirectory work;
  work.WriteFile("latest.png", "old picture");
  const auto write_too_much = [&] {
    signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{1000, 1000};
    setrlimit(RLIMIT_FSIZE, &limit);
    const int error = AtomicFileWriter().Replace(work.Path() / "latest.png", std::vector<uint8_t>(5000, 1));
    std::exit(error == EFBIG && work.ReadFile("latest.png") == "old picture" &&
                      work.Names() == std::vector<std::string>{"latest.png"}
                  ? 0
                  : 1);
  };
  EXPECT_EXIT(write_too_much(), ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace talven::grabber
