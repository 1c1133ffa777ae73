/*
 * Exercises the DOS file services on a real scratch directory, comparing returned handles, counts
 * and error codes with what is then on disk. Most tests follow one path: create or open by name,
 * read or write through the handle, close, then look at the directory directly. Replacements add a
 * step, because new contents take over the name only on a commit, while closing or destroying the
 * services drops them. Names are matched without regard to case, and an existing file keeps its
 * own spelling.
 */
#include "platform/dos/dos_files.h"

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <string>
#include <vector>

#include "support/scratch_directory.h"

namespace talven::platform {
namespace {

using testing::ScratchDirectory;

// The span points into the text without copying, so it may not outlive it. A literal passed here
// ends at its first zero byte.
std::span<const uint8_t> Bytes(std::string_view text) {
  return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

class DosFilesTest : public ::testing::Test {
 protected:
  // The directory is declared before the services, so its path exists when they are constructed.
  DosFilesTest() : files(scratch.Path()) {}

  std::string ReadAll(std::string_view name) {
    const DosResult<DosHandle> handle = files.Open(name, DosAccess::kRead);
    // An ASSERT would not compile here, because it returns without a value and this function
    // returns a string.
    EXPECT_TRUE(handle.Ok()) << name;
    std::string contents;
    // The small block makes longer contents take several reads. A count of 0, not a short one,
    // marks the end: a file of exactly 7 bytes gives 7 and then 0.
    std::array<uint8_t, 7> block{};
    for (;;) {
      const DosResult<uint16_t> count = files.Read(handle.value, block);
      EXPECT_TRUE(count.Ok());
      if (count.value == 0) break;
      contents.append(reinterpret_cast<const char*>(block.data()), count.value);
    }
    EXPECT_EQ(files.Close(handle.value), dos_error::kNone);
    return contents;
  }

  void WriteNew(std::string_view name, std::string_view contents) {
    const DosResult<DosHandle> handle = files.Create(name);
    // A failed ASSERT leaves only this helper; the calling test carries on.
    ASSERT_TRUE(handle.Ok()) << name;
    EXPECT_EQ(files.Write(handle.value, Bytes(contents)).value, contents.size());
    EXPECT_EQ(files.Close(handle.value), dos_error::kNone);
  }

  ScratchDirectory scratch;
  DosFiles files;
};

TEST_F(DosFilesTest, CreatedFilesTakeTheUpperCaseNameAndHandlesStartAfterTheStandardDevices) {
  const DosResult<DosHandle> handle = files.Create("name.gif");
  ASSERT_TRUE(handle.Ok());
  EXPECT_EQ(handle.value, DosFiles::kFirstFileHandle);
  EXPECT_EQ(files.Write(handle.value, Bytes("GIF87a")).value, 6);
  EXPECT_EQ(files.Close(handle.value), dos_error::kNone);
  EXPECT_EQ(scratch.Names(), std::vector<std::string>{"NAME.GIF"});
  EXPECT_EQ(ReadAll("Name.Gif"), "GIF87a");
}

TEST_F(DosFilesTest, NamesMatchExistingFilesWhateverTheirCase) {
  scratch.WriteFile("tlv.PIC", "listing");
  EXPECT_EQ(ReadAll("TLV.PIC"), "listing");
  WriteNew("TLV.pic", "new");
  // Creating over an existing file empties that file and keeps its spelling; a second entry named
  // TLV.PIC would be wrong.
  EXPECT_EQ(scratch.Names(), std::vector<std::string>{"tlv.PIC"});
  EXPECT_EQ(scratch.ReadFile("tlv.PIC"), "new");
}

TEST_F(DosFilesTest, RefusedNamesTouchNothingInsideOrOutsideTheDirectory) {
  const std::filesystem::path outside = scratch.Path() / "sub";
  std::filesystem::create_directory(outside);
  // The explicit length of 8 keeps the zero byte inside the first name, which would otherwise end
  // at "AB". Malformed names and paths give one code; well-formed names that belong to a device or
  // a directory give the other.
  const struct {
    std::string name;
    uint16_t error;
  } cases[] = {{std::string("AB\0H.gif", 8), dos_error::kPathNotFound},
               {"sub/X.GIF", dos_error::kPathNotFound},
               {"..\\X.GIF", dos_error::kPathNotFound},
               {"CON.GIF", dos_error::kAccessDenied},
               {"NUL", dos_error::kAccessDenied},
               {"SUB", dos_error::kAccessDenied},  // a directory is not a file
               {"ABCDEFGHIJ.GIF", dos_error::kPathNotFound}};
  for (const auto& c : cases) {
    EXPECT_EQ(files.Create(c.name).error, c.error) << c.name;
    EXPECT_EQ(files.CreateReplacement(c.name).error, c.error) << c.name;
    EXPECT_EQ(files.Open(c.name, DosAccess::kRead).error,
              c.error == dos_error::kPathNotFound ? dos_error::kPathNotFound : dos_error::kAccessDenied)
        << c.name;
  }
  // Also shows that the refused replacements left no temporary file.
  EXPECT_EQ(scratch.Names(), std::vector<std::string>{"sub"});
  EXPECT_TRUE(std::filesystem::is_empty(outside));
}

TEST_F(DosFilesTest, OpenFailsWithDosCodes) {
  scratch.WriteFile("LOCKED.GIF", "x");
  // Only the owner's read bit remains, so reading succeeds while read-write access and overwriting
  // by Create are refused.
  std::filesystem::permissions(scratch.Path() / "LOCKED.GIF", std::filesystem::perms::owner_read);
  EXPECT_EQ(files.Open("MISSING.GIF", DosAccess::kRead).error, dos_error::kFileNotFound);
  EXPECT_EQ(files.Open("LOCKED.GIF", DosAccess::kReadWrite).error, dos_error::kAccessDenied);
  EXPECT_EQ(files.Create("LOCKED.GIF").error, dos_error::kAccessDenied);
  EXPECT_TRUE(files.Open("LOCKED.GIF", DosAccess::kRead).Ok());
  // The file exists and may be read, so the refusal comes from the access code alone.
  EXPECT_EQ(files.Open("LOCKED.GIF", static_cast<DosAccess>(3)).error, dos_error::kInvalidAccessCode);
}

TEST_F(DosFilesTest, HandlesRunOutAtTwentyAndStaleHandlesAreRefused) {
  scratch.WriteFile("A.TXT", "abc");
  std::vector<DosHandle> handles;
  for (;;) {
    const DosResult<DosHandle> handle = files.Open("A.TXT", DosAccess::kRead);
    if (!handle.Ok()) {
      EXPECT_EQ(handle.error, dos_error::kTooManyOpenFiles);
      break;
    }
    handles.push_back(handle.value);
  }
  // Handles below the first file handle belong to the standard devices, so they reduce how many
  // files can be open at once.
  EXPECT_EQ(handles.size(), DosFiles::kHandleCount - DosFiles::kFirstFileHandle);
  EXPECT_EQ(files.Close(handles.front()), dos_error::kNone);
  EXPECT_EQ(files.Close(handles.front()), dos_error::kInvalidHandle);
  std::array<uint8_t, 4> buffer{};
  // The slot was just freed and nothing has reused it, so the old number must be refused.
  EXPECT_EQ(files.Read(handles.front(), buffer).error, dos_error::kInvalidHandle);
  EXPECT_EQ(files.Write(0, Bytes("x")).error, dos_error::kInvalidHandle);
  // This handle is still open but was opened for reading, which gives a different error from a
  // handle that is not open.
  EXPECT_EQ(files.Write(handles.back(), Bytes("x")).error, dos_error::kAccessDenied);
}

TEST_F(DosFilesTest, AFullDiskShortensTheWriteWithoutAnError) {
  const DosResult<DosHandle> handle = files.Create("FULL.GIF");
  ASSERT_TRUE(handle.Ok());
  files.SetFreeDiskSpace(10);
  EXPECT_EQ(files.Write(handle.value, Bytes("12345678")).value, 8);
  // The first write used 8 of the 10 free bytes, so only "ab" fits and the call still succeeds. A
  // caller notices a full disk only by comparing the count with what it asked for.
  const DosResult<uint16_t> short_write = files.Write(handle.value, Bytes("abcdef"));
  EXPECT_TRUE(short_write.Ok());
  EXPECT_EQ(short_write.value, 2);
  EXPECT_EQ(files.Write(handle.value, Bytes("z")).value, 0);
  EXPECT_EQ(files.Close(handle.value), dos_error::kNone);
  EXPECT_EQ(scratch.ReadFile("FULL.GIF"), "12345678ab");
}

TEST_F(DosFilesTest, WritingNoBytesTruncatesAtTheCurrentPosition) {
  scratch.WriteFile("T.TXT", "abcdef");
  const DosResult<DosHandle> handle = files.Open("t.txt", DosAccess::kReadWrite);
  ASSERT_TRUE(handle.Ok());
  std::array<uint8_t, 2> buffer{};
  EXPECT_EQ(files.Read(handle.value, buffer).value, 2);
  // The read moved the position to 2, and an empty write cuts the file there, leaving "ab". Code
  // that skips writes of length zero would lose this.
  EXPECT_EQ(files.Write(handle.value, {}).value, 0);
  EXPECT_EQ(files.Close(handle.value), dos_error::kNone);
  EXPECT_EQ(scratch.ReadFile("T.TXT"), "ab");
}

TEST_F(DosFilesTest, DeviceInformationRequestsOnAFile) {
  const DosResult<DosHandle> handle = files.Create("RAW.GIF");
  ASSERT_TRUE(handle.Ok());
  const DosResult<uint16_t> fresh = files.GetDeviceInformation(handle.value);
  EXPECT_EQ(fresh.value, DosFiles::kDriveC | DosFiles::kNotWrittenBit);
  EXPECT_EQ(files.SetDeviceInformation(handle.value, fresh.value | DosFiles::kRawModeBit), dos_error::kNone);
  // 0x0120 has a bit set in its high byte and is refused as a whole; the raw bit set just before
  // stays, as the later query shows.
  EXPECT_EQ(files.SetDeviceInformation(handle.value, 0x0120), dos_error::kInvalidData);
  EXPECT_EQ(files.SetDeviceInformation(99, DosFiles::kRawModeBit), dos_error::kInvalidHandle);
  // 0x1A is the end-of-file character of DOS text, and here it must reach the file as plain data.
  // The write also clears the not-written bit.
  EXPECT_EQ(files.Write(handle.value, Bytes("\x1A\x03")).value, 2);
  EXPECT_EQ(files.GetDeviceInformation(handle.value).value, DosFiles::kDriveC | DosFiles::kRawModeBit);
  EXPECT_EQ(files.Close(handle.value), dos_error::kNone);
  EXPECT_EQ(scratch.ReadFile("RAW.GIF"), "\x1A\x03");
}

TEST_F(DosFilesTest, AReplacementTakesTheNameOnlyWhenCommitted) {
  scratch.WriteFile("pic.gif", "old");
  const DosResult<DosHandle> handle = files.CreateReplacement("PIC.GIF");
  ASSERT_TRUE(handle.Ok());
  EXPECT_EQ(files.Write(handle.value, Bytes("new picture")).value, 11);
  // Until the commit, the new bytes are kept apart and readers of the name still get the old
  // contents.
  EXPECT_EQ(scratch.ReadFile("pic.gif"), "old");
  EXPECT_EQ(files.CommitReplacement(handle.value), dos_error::kNone);
  EXPECT_EQ(scratch.Names(), std::vector<std::string>{"pic.gif"});
  EXPECT_EQ(scratch.ReadFile("pic.gif"), "new picture");
  // The commit has closed the handle as well, so no separate close follows it.
  EXPECT_EQ(files.CommitReplacement(handle.value), dos_error::kInvalidHandle);
}

TEST_F(DosFilesTest, AReplacementClosedUncommittedLeavesTheOldFileAndNoTrace) {
  scratch.WriteFile("PIC.GIF", "old");
  const DosResult<DosHandle> handle = files.CreateReplacement("pic.gif");
  ASSERT_TRUE(handle.Ok());
  files.SetFreeDiskSpace(3);
  // Only 3 of the 11 bytes fit and no error is reported. Closing instead of committing is how a
  // caller that sees the short count saves the old picture.
  EXPECT_EQ(files.Write(handle.value, Bytes("new picture")).value, 3);
  EXPECT_EQ(files.Close(handle.value), dos_error::kNone);
  EXPECT_EQ(scratch.Names(), std::vector<std::string>{"PIC.GIF"});
  EXPECT_EQ(scratch.ReadFile("PIC.GIF"), "old");
}

TEST_F(DosFilesTest, AReplacementOfANewNameCreatesItInUpperCase) {
  const DosResult<DosHandle> handle = files.CreateReplacement("new.gif");
  ASSERT_TRUE(handle.Ok());
  EXPECT_EQ(files.Write(handle.value, Bytes("x")).value, 1);
  EXPECT_EQ(files.CommitReplacement(handle.value), dos_error::kNone);
  EXPECT_EQ(scratch.Names(), std::vector<std::string>{"NEW.GIF"});
}

TEST_F(DosFilesTest, ReadOnlyDirectoryRefusesCreationEvenForRoot) {
  scratch.WriteFile("OLD.GIF", "old");
  // Read and execute still allow listing the directory and opening files in it, but not adding
  // entries. Root passes the system's own permission check, so the refusal there has to come from
  // looking at the mode bits.
  std::filesystem::permissions(scratch.Path(),
                               std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
  EXPECT_EQ(files.Create("NEW.GIF").error, dos_error::kAccessDenied);
  EXPECT_EQ(files.CreateReplacement("OLD.GIF").error, dos_error::kAccessDenied);
  EXPECT_EQ(ReadAll("OLD.GIF"), "old");
  // Entries can be added or removed again only once the write bit is back.
  std::filesystem::permissions(scratch.Path(), std::filesystem::perms::owner_all);
  EXPECT_EQ(scratch.Names(), std::vector<std::string>{"OLD.GIF"});
}

TEST_F(DosFilesTest, FindFilesListsMatchingDosNamesOnce) {
  scratch.WriteFile("b.gif", "12");
  scratch.WriteFile("A.GIF", "1");
  scratch.WriteFile("a.gif", "1");
  scratch.WriteFile("long name.gif", "");
  scratch.WriteFile("C.GIFX", "");
  scratch.WriteFile("TLV.PIC", "");
  std::filesystem::create_directory(scratch.Path() / "DIR.GIF");
  // A.GIF and a.gif are two files on a case-sensitive file system but one DOS name, so they give
  // one entry. The other rejects have a blank in the name, a four-letter extension, the wrong
  // extension, or are a directory.
  const std::vector<DosDirectoryEntry> found = files.FindFiles("*.gif");
  ASSERT_EQ(found.size(), 2u);
  EXPECT_EQ(found[0].name, "A.GIF");
  EXPECT_EQ(found[1].name, "B.GIF");
  EXPECT_EQ(found[1].size, 2u);
}

TEST_F(DosFilesTest, ClosingTheServicesDiscardsOpenReplacements) {
  {
    DosFiles scoped(scratch.Path());
    ASSERT_TRUE(scoped.CreateReplacement("GONE.GIF").Ok());
    // The uncommitted contents already occupy one entry in the same directory; leaving the block
    // destroys the services, which must remove it.
    EXPECT_EQ(scratch.Names().size(), 1u);
  }
  EXPECT_TRUE(scratch.Names().empty());
}

}  // namespace
}  // namespace talven::platform
