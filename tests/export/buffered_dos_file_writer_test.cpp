/*
 * Checks that buffered output reaches a DOS file in order, that it waits in memory until a flush
 * or one byte too many, and that a short write ends it for good. The tests put bytes through the
 * writer and read the file back from a scratch directory, flushing while the handle is still open.
 */
#include "export/buffered_dos_file_writer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "support/scratch_directory.h"

namespace talven::image_export {
namespace {

class BufferedDosFileWriterTest : public ::testing::Test {
 protected:
  platform::DosHandle Create(std::string_view name) {
    const platform::DosResult<platform::DosHandle> handle = files.Create(name);
    EXPECT_TRUE(handle.Ok());
    return handle.value;
  }

  // Declared before files, which takes its path on construction.
  testing::ScratchDirectory scratch;
  platform::DosFiles files{scratch.Path()};
};

TEST_F(BufferedDosFileWriterTest, BytesAndLittleEndianWordsReachTheFileInOrderOnFlush) {
  const platform::DosHandle handle = Create("OUT.BIN");
  BufferedDosFileWriter writer(files, handle);
  writer.PutByte('A');
  const std::vector<uint8_t> bytes = {'B', 'C'};
  writer.PutBytes(bytes);
  // The low byte goes first: 0x44 is 'D', then 0x45 is 'E'.
  writer.PutWord(0x4544);
  EXPECT_EQ(scratch.ReadFile("OUT.BIN"), "");
  writer.Flush();
  files.Close(handle);
  EXPECT_EQ(scratch.ReadFile("OUT.BIN"), "ABCDE");
  EXPECT_FALSE(writer.Failed());
}

TEST_F(BufferedDosFileWriterTest, AFullBufferGoesToTheFileBeforeTheNextByte) {
  const platform::DosHandle handle = Create("OUT.BIN");
  BufferedDosFileWriter writer(files, handle);
  const std::vector<uint8_t> full(BufferedDosFileWriter::kBufferBytes, 'x');
  writer.PutBytes(full);
  // An exactly full buffer is still held back; only the next byte forces it out.
  EXPECT_EQ(scratch.ReadFile("OUT.BIN").size(), 0u);
  writer.PutByte('y');
  EXPECT_EQ(scratch.ReadFile("OUT.BIN"), std::string(BufferedDosFileWriter::kBufferBytes, 'x'));
  writer.Flush();
  files.Close(handle);
  EXPECT_EQ(scratch.ReadFile("OUT.BIN"), std::string(BufferedDosFileWriter::kBufferBytes, 'x') + "y");
}

// A short write on a full disk fails the output; what comes after it never reaches the file.
TEST_F(BufferedDosFileWriterTest, TheFirstShortWriteFailsTheOutputAndNothingMoreIsWritten) {
  const platform::DosHandle handle = Create("OUT.BIN");
  BufferedDosFileWriter writer(files, handle);
  files.SetFreeDiskSpace(3);
  const std::vector<uint8_t> bytes = {'a', 'b', 'c', 'd', 'e'};
  writer.PutBytes(bytes);
  writer.Flush();
  EXPECT_TRUE(writer.Failed());
  // With space available again a write could succeed, so the unchanged "abc" shows that the
  // failure sticks.
  files.SetFreeDiskSpace(std::nullopt);
  writer.PutBytes(bytes);
  writer.Flush();
  files.Close(handle);
  EXPECT_TRUE(writer.Failed());
  EXPECT_EQ(scratch.ReadFile("OUT.BIN"), "abc");
}

}  // namespace
}  // namespace talven::image_export
