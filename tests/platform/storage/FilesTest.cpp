/*
 * Checks the file functions against real files in scratch folders: atomic writes, whole-file
 * reads, folder queries, the clean-up of leftover temporary files and the data folder. The write
 * tests hold to one rule: the target ends up with either its complete new content or its old
 * content, and a failed write leaves no temporary file behind. Failures come back as a result plus
 * an optional error text, so the tests look at both.
 */
#include "platform/storage/Files.h"

#include "tests/platform/storage/StorageTestUtil.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

namespace engine {
namespace {

namespace fs = std::filesystem;
using test::ReadText;
using test::TempDir;
using test::WriteText;

// Copies the characters without a terminator, so an empty string gives no bytes at all.
std::vector<uint8_t> Bytes(const std::string& s) { return {s.begin(), s.end()}; }

class FilesTest : public test::QuietLog {
 protected:
  TempDir dir;
};

TEST_F(FilesTest, AtomicWriteCreatesAndReplacesLeavingNoTemporaryFile) {
  const std::string path = dir.File("Car_Save.txt");
  std::string error;
  ASSERT_TRUE(WriteFileAtomic(path, Bytes("first"), &error)) << error;
  ASSERT_TRUE(WriteFileAtomic(path, Bytes("second, longer"), &error)) << error;
  EXPECT_EQ(ReadText(path), "second, longer");
  // Writing nothing must still replace the longer text, leaving a file of length zero.
  ASSERT_TRUE(WriteFileAtomic(path, Bytes(""), &error)) << error;
  auto read = ReadFile(path, &error);
  ASSERT_TRUE(read.has_value()) << error;
  EXPECT_TRUE(read->empty()) << "an empty file reads as no bytes, not as an error";
  EXPECT_FALSE(fs::exists(path + ".tmp"));
}

TEST_F(FilesTest, FailedAtomicWriteLeavesTheOldFileUntouched) {
  struct Case {
    const char* what;
    std::function<std::string(const TempDir&)> prepare;  // returns the target path
    std::vector<uint8_t> data;
  };
  // 64 KiB against the limit of 1024 bytes set below, so the write breaks off part-way.
  const std::vector<uint8_t> big(64 * 1024, 'n');
  const Case cases[] = {
      {"write runs out of space",
       [](const TempDir& d) { return d.File("save.txt"); }, big},
      {"rename onto a folder",
       [](const TempDir& d) {
         // A file cannot be renamed over a folder. The three bytes of data fit under the size
         // limit, so this case gets through the writing and fails at the rename.
         fs::create_directories(d.File("busy/inside"));
         return d.File("busy");
       },
       Bytes("new")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A folder for each case, so the search for leftovers sees only this case's files.
    TempDir d;
    const std::string path = c.prepare(d);
    if (!fs::exists(path)) WriteText(path, "old save");
    const bool wasFolder = fs::is_directory(path);
    bool ok;
    std::string error;
    {
      // The block ends the limit right after the one call, before the checks and the next case's
      // preparation write files of their own.
      test::FileSizeLimit limit(1024);
      ok = WriteFileAtomic(path, c.data, &error);
    }
    EXPECT_FALSE(ok);
    EXPECT_FALSE(error.empty());
    if (wasFolder)
      EXPECT_TRUE(fs::is_directory(path));
    else
      EXPECT_EQ(ReadText(path), "old save");
    for (const auto& entry : fs::directory_iterator(d.Path()))
      EXPECT_FALSE(IsTempFileName(entry.path().filename().string())) << "temporary file left behind";
  }
}

TEST_F(FilesTest, AtomicWriteIntoMissingFolderFailsAndCreatesNothing) {
  const std::string path = dir.File("NoSuchCar/Car_Save.txt");
  std::string error;
  EXPECT_FALSE(WriteFileAtomic(path, Bytes("x"), &error));
  // The error has to name the path, so that a log line shows which folder was missing.
  EXPECT_NE(error.find("NoSuchCar"), std::string::npos) << error;
  EXPECT_FALSE(fs::exists(dir.File("NoSuchCar")));
}

TEST_F(FilesTest, ReadFileReportsAMissingFile) {
  std::string error;
  EXPECT_FALSE(ReadFile(dir.File("absent.txt"), &error).has_value());
  EXPECT_NE(error.find("absent.txt"), std::string::npos) << error;
  // The error pointer is optional: null is accepted and the result still reports the failure.
  EXPECT_FALSE(ReadFile(dir.File("absent.txt"), nullptr).has_value());
}

// One buffer reused for files around the size of the first read and beyond: every read gives
// exactly the file's bytes, whatever the buffer held before; a missing file leaves it empty.
TEST_F(FilesTest, ReadFileIntoReusesOneBufferForEverySize) {
  std::vector<uint8_t> buffer;
  std::string error;
  // The order matters: 3 after 9000 and 4096 after 70000 would show old bytes left at the end of
  // the buffer.
  for (size_t size : {0u, 1u, 4095u, 4096u, 4097u, 8192u, 9000u, 3u, 70000u, 4096u}) {
    std::vector<uint8_t> bytes(size);
    // The pattern depends on the size as well as the position, so content left from another file
    // differs: the first byte is 0 for size 4096 and 1 for 4097.
    for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>((i * 31 + size) & 0xFF);
    const std::string path = dir.File("f" + std::to_string(size));
    ASSERT_TRUE(WriteFileAtomic(path, bytes, &error)) << error;
    // The second read starts with the buffer already filled by the same file, where appending
    // instead of replacing would show.
    for (int twice = 0; twice < 2; ++twice) {
      ASSERT_TRUE(ReadFileInto(path, buffer, &error)) << size << ": " << error;
      EXPECT_EQ(buffer, bytes) << size;
    }
  }
  EXPECT_FALSE(ReadFileInto(dir.File("missing"), buffer, &error));
  EXPECT_TRUE(buffer.empty());
  EXPECT_NE(error.find("missing"), std::string::npos) << error;
}

// Only the names the game's own writes use, in the folders it writes (the data folder, the save
// folders two levels down, the clip cache): a user's "*.tmp" anywhere, and anything deeper, stay.
TEST_F(FilesTest, CleanStaleTempFilesRemovesOnlyTheGamesOwnTemporaryFiles) {
  // Taken from a real temporary name so that the test follows the naming in use. The file name is
  // the single letter "x", so dropping one character leaves the suffix.
  const std::string ours = fs::path(TempFileName(dir.File("x"))).filename().string();
  ASSERT_TRUE(IsTempFileName(ours)) << ours;
  const std::string suffix = ours.substr(1);  // ".<n>.backlot-partial"
  // The last folder is itself named like a temporary file and must survive, since only files are
  // removed.
  for (const char* folder : {"Cars/Rex", "cache/clips", "docs/deep/er", "Cars/odd.0.backlot-partial"})
    fs::create_directories(dir.File(folder));
  // The last entry carries a fixed number, as a file left by an earlier run might.
  const std::vector<std::string> stale = {"prefs.db" + suffix, "Cars/Rex/Rex_Save.txt" + suffix,
                                          "cache/clips/Horn.0123.clip" + suffix, "Cars/Rex/Rex_Save.txt.7.backlot-partial"};
  // Near misses: no number, nothing before the number, a number that is not all digits, and
  // something after the ending. The last name fits but lies three folders down, too deep to be
  // cleaned.
  const std::vector<std::string> kept = {
      "x.tmp", "docs/report.tmp", "Cars/Rex/Rex_Save.txt.tmp", "Cars/Rex/Rex_Save.txt", "Cars/c.tmpl",
      "keep.backlot-partial", ".1.backlot-partial", "a.x1.backlot-partial", "a.1.backlot-partial.bak",
      "docs/deep/er/notes.txt.3.backlot-partial"};
  for (const auto& f : stale) WriteText(dir.File(f), "x");
  for (const auto& f : kept) WriteText(dir.File(f), "keep");
  fs::create_symlink(dir.File("docs/deep"), dir.File("Cars/link"));  // links are not followed

  EXPECT_EQ(CleanStaleTempFiles(dir.Path().string()), static_cast<int>(stale.size()));
  for (const auto& f : stale) EXPECT_FALSE(fs::exists(dir.File(f))) << f;
  for (const auto& f : kept) EXPECT_EQ(ReadText(dir.File(f)), "keep") << f;
  EXPECT_TRUE(fs::is_directory(dir.File("Cars/odd.0.backlot-partial")));
  // A second pass finds nothing, and a missing folder counts as nothing to clean, not as an error.
  EXPECT_EQ(CleanStaleTempFiles(dir.Path().string()), 0);
  EXPECT_EQ(CleanStaleTempFiles(dir.File("missing")), 0);
}

TEST_F(FilesTest, FolderAndFileQueries) {
  const std::string nested = dir.File("a/b/c");
  EXPECT_FALSE(DirectoryExists(nested));
  EXPECT_TRUE(CreateDirectories(nested));
  EXPECT_TRUE(CreateDirectories(nested)) << "an existing folder is fine";
  EXPECT_TRUE(DirectoryExists(nested));
  EXPECT_FALSE(FileExists(nested));

  WriteText(dir.File("file"), "x");
  EXPECT_TRUE(FileExists(dir.File("file")));
  EXPECT_FALSE(DirectoryExists(dir.File("file")));
  // A file stands where a parent folder is needed, so creation fails with a logged message and no
  // exception.
  EXPECT_FALSE(CreateDirectories(dir.File("file/sub")));
  EXPECT_TRUE(log::Contains("cannot create folder"));
}

TEST_F(FilesTest, DataFolderIsCreatedWhenMissing) {
  const std::string folder = dir.File("user/data");
  SetDataFolder(folder);
  EXPECT_EQ(DataFolder(), folder);
  EXPECT_TRUE(DirectoryExists(folder));
  // Removes the folder behind the setting's back: asking for the data folder creates it again, so
  // callers can write there without checking.
  fs::remove_all(dir.File("user"));
  EXPECT_EQ(DataFolder(), folder);
  EXPECT_TRUE(DirectoryExists(folder));
  // The setting outlives this test but the scratch folder does not, so it must not be left
  // pointing there.
  SetDataFolder("");
}

}  // namespace
}  // namespace engine
