// A new file that is never committed, or whose commit fails, leaves the
// directory as it was and holds no descriptor: a session that goes on
// after failed writes would otherwise leak one for each.
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "storage/new_file.h"
#include "support/scratch_files.h"

namespace quillmere {
namespace {

using testing::listDirectory;
using testing::readFile;
using testing::writeFile;

bool isOpen(int fd) { return ::fcntl(fd, F_GETFD) != -1 || errno != EBADF; }

class NewFileTest : public ::testing::TestWithParam<NewFile::Placement> {
 protected:
  void SetUp() override { dir_ = testing::makeDirectory(); }
  void TearDown() override { testing::removeTree(dir_); }

  std::string dir_;
};

TEST_P(NewFileTest, DroppedBeforeItsCommitItLeavesNothing) {
  writeFile(dir_ + "/other", "kept");
  int fd = -1;
  {
    NewFile file(dir_ + "/target", GetParam());
    ASSERT_TRUE(file.open());
    fd = file.fd();
    ASSERT_EQ(::write(fd, "abc", 3), 3);
    EXPECT_EQ(listDirectory(dir_).size(), 2u);  // the new file is there while it is written
  }
  EXPECT_FALSE(isOpen(fd));
  EXPECT_EQ(listDirectory(dir_), std::vector<std::string>{"other"});
}

TEST_P(NewFileTest, ACommitThatCannotPlaceItLeavesTheTargetAsItWas) {
  // A directory where the file should go: neither a rename nor a link
  // can put a file there.
  ASSERT_EQ(::mkdir((dir_ + "/target").c_str(), 0755), 0);
  writeFile(dir_ + "/target/inside", "kept");
  NewFile file(dir_ + "/target", GetParam());
  if (GetParam() == NewFile::Placement::kReplace) {
    // Only a regular file is replaced; it is refused from the start.
    EXPECT_FALSE(file.open());
    EXPECT_EQ(errno, EEXIST);
  } else {
    ASSERT_TRUE(file.open());
    const int fd = file.fd();
    ASSERT_EQ(::write(fd, "abc", 3), 3);
    EXPECT_FALSE(file.commit());
    EXPECT_EQ(errno, EEXIST);
    EXPECT_FALSE(isOpen(fd));
    EXPECT_FALSE(file.replaced());
  }
  EXPECT_EQ(listDirectory(dir_), std::vector<std::string>{"target"});
  EXPECT_EQ(readFile(dir_ + "/target/inside"), "kept");
}

INSTANTIATE_TEST_SUITE_P(Placements, NewFileTest,
                         ::testing::Values(NewFile::Placement::kReplace,
                                           NewFile::Placement::kNoReplace),
                         [](const auto& info) {
                           return info.param == NewFile::Placement::kReplace ? "Replace"
                                                                             : "NoReplace";
                         });

}  // namespace
}  // namespace quillmere
