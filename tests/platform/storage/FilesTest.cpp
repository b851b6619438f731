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
  const std::vector<uint8_t> big(64 * 1024, 'n');
  const Case cases[] = {
      {"temporary name taken by a folder",
       [](const TempDir& d) {
         fs::create_directories(d.File("save.txt.tmp"));
         return d.File("save.txt");
       },
       Bytes("new")},
      {"write runs out of space",
       [](const TempDir& d) { return d.File("save.txt"); }, big},
      {"rename onto a folder",
       [](const TempDir& d) {
         fs::create_directories(d.File("busy/inside"));
         return d.File("busy");
       },
       Bytes("new")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir d;
    const std::string path = c.prepare(d);
    if (!fs::exists(path)) WriteText(path, "old save");
    const bool wasFolder = fs::is_directory(path);
    const bool tempWasFolder = fs::is_directory(path + ".tmp");
    bool ok;
    std::string error;
    {
      test::FileSizeLimit limit(1024);
      ok = WriteFileAtomic(path, c.data, &error);
    }
    EXPECT_FALSE(ok);
    EXPECT_FALSE(error.empty());
    if (wasFolder)
      EXPECT_TRUE(fs::is_directory(path));
    else
      EXPECT_EQ(ReadText(path), "old save");
    EXPECT_FALSE(fs::is_regular_file(path + ".tmp")) << "temporary file left behind";
    // A folder that blocked the temporary name is not ours to delete.
    EXPECT_EQ(fs::is_directory(path + ".tmp"), tempWasFolder);
  }
}

TEST_F(FilesTest, AtomicWriteIntoMissingFolderFailsAndCreatesNothing) {
  const std::string path = dir.File("NoSuchCar/Car_Save.txt");
  std::string error;
  EXPECT_FALSE(WriteFileAtomic(path, Bytes("x"), &error));
  EXPECT_NE(error.find("NoSuchCar"), std::string::npos) << error;
  EXPECT_FALSE(fs::exists(dir.File("NoSuchCar")));
}

TEST_F(FilesTest, ReadFileReportsAMissingFile) {
  std::string error;
  EXPECT_FALSE(ReadFile(dir.File("absent.txt"), &error).has_value());
  EXPECT_NE(error.find("absent.txt"), std::string::npos) << error;
  EXPECT_FALSE(ReadFile(dir.File("absent.txt"), nullptr).has_value());
}

// One buffer reused for files around the size of the first read and beyond: every read gives
// exactly the file's bytes, whatever the buffer held before; a missing file leaves it empty.
TEST_F(FilesTest, ReadFileIntoReusesOneBufferForEverySize) {
  std::vector<uint8_t> buffer;
  std::string error;
  for (size_t size : {0u, 1u, 4095u, 4096u, 4097u, 8192u, 9000u, 3u, 70000u, 4096u}) {
    std::vector<uint8_t> bytes(size);
    for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>((i * 31 + size) & 0xFF);
    const std::string path = dir.File("f" + std::to_string(size));
    ASSERT_TRUE(WriteFileAtomic(path, bytes, &error)) << error;
    for (int twice = 0; twice < 2; ++twice) {
      ASSERT_TRUE(ReadFileInto(path, buffer, &error)) << size << ": " << error;
      EXPECT_EQ(buffer, bytes) << size;
    }
  }
  EXPECT_FALSE(ReadFileInto(dir.File("missing"), buffer, &error));
  EXPECT_TRUE(buffer.empty());
  EXPECT_NE(error.find("missing"), std::string::npos) << error;
}

TEST_F(FilesTest, CleanStaleTempFilesRemovesOnlyTemporaryFilesAtAnyDepth) {
  fs::create_directories(dir.File("Cars/Rex"));
  fs::create_directories(dir.File("Cars/odd.tmp"));  // a folder, not a file
  for (const char* f : {"a.tmp", "Cars/b.tmp", "Cars/Rex/Rex_Save.txt.tmp"}) WriteText(dir.File(f), "x");
  for (const char* f : {"keep.txt", "Cars/Rex/Rex_Save.txt", "Cars/c.tmpl", "Cars/d.tmp.bak"})
    WriteText(dir.File(f), "keep");

  EXPECT_EQ(CleanStaleTempFiles(dir.Path().string()), 3);
  for (const char* f : {"a.tmp", "Cars/b.tmp", "Cars/Rex/Rex_Save.txt.tmp"})
    EXPECT_FALSE(fs::exists(dir.File(f))) << f;
  for (const char* f : {"keep.txt", "Cars/Rex/Rex_Save.txt", "Cars/c.tmpl", "Cars/d.tmp.bak", "Cars/odd.tmp"})
    EXPECT_TRUE(fs::exists(dir.File(f))) << f;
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
  EXPECT_FALSE(CreateDirectories(dir.File("file/sub")));
  EXPECT_TRUE(log::Contains("cannot create folder"));
}

TEST_F(FilesTest, DataFolderIsCreatedWhenMissing) {
  const std::string folder = dir.File("user/data");
  SetDataFolder(folder);
  EXPECT_EQ(DataFolder(), folder);
  EXPECT_TRUE(DirectoryExists(folder));
  fs::remove_all(dir.File("user"));
  EXPECT_EQ(DataFolder(), folder);
  EXPECT_TRUE(DirectoryExists(folder));
  SetDataFolder("");
}

}  // namespace
}  // namespace engine
