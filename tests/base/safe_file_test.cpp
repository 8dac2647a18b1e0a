// Replacing a file whole: the temporary file is our own, the target is a regular file or nothing,
// its permissions and owner stay, and a failure part way leaves the old file and nothing else.

#include "base/safe_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>

#if !defined(_WIN32)
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace {

namespace fs = std::filesystem;

// Tests of SafeReplaceFile, which writes new text in place of a file and returns ok or a reason.
// ReadText reads a file whole in binary; Folder makes a scratch folder with a fresh random name,
// removes it with its contents on destruction, and counts its entries, so each test can check that
// no temporary file is left next to the target. The tests cover a plain replace and a new file,
// things already sitting at the target name plus ".part", targets that are links, pipes, folders
// or devices, kept mode and owner, the umask on new files, and a disk that fills part way through.
std::string ReadText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

class Folder {
 public:
  Folder() {
    std::random_device random;
    do {
      // create_directory returns false when the path already exists, so the loop draws new random
      // names until it makes a folder no one else has.
      dir_ = fs::temp_directory_path() / ("zbk_safe_" + std::to_string(random()));
    } while (!fs::create_directory(dir_));
  }
  ~Folder() { fs::remove_all(dir_); }
  const fs::path& path() const { return dir_; }
  fs::path Write(const std::string& name, const std::string& text) const {
    std::ofstream(dir_ / name, std::ios::binary) << text;
    return dir_ / name;
  }
  // Counts only the folder's direct entries; tests compare it with the number of files they made,
  // so any leftover temporary file shows up as one more.
  int Entries() const {
    int n = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(dir_)) ++n;
    return n;
  }

 private:
  fs::path dir_;
};

TEST(SafeFile, ReplacesWholeAndLeavesNoTemporaryFile) {
  Folder dir;
  const fs::path target = dir.Write("chip.hex", "old");
  const auto done = base::SafeReplaceFile(target, "new text");
  ASSERT_TRUE(done.ok) << done.reason;
  EXPECT_EQ(ReadText(target), "new text");
  // One entry: the replace left nothing beside the target.
  EXPECT_EQ(dir.Entries(), 1);
  // A target that does not exist yet is created, and the count then grows by exactly that one
  // file.
  ASSERT_TRUE(base::SafeReplaceFile(dir.path() / "fresh.hex", "x").ok);
  EXPECT_EQ(ReadText(dir.path() / "fresh.hex"), "x");
  EXPECT_EQ(dir.Entries(), 2);
}

#if !defined(_WIN32)

// Whatever sits at the name an older version used for its temporary file is left alone.
TEST(SafeFile, NeverWritesThroughAFileOrLinkAtTheOldTemporaryName) {
  Folder dir;
  const fs::path victim = dir.Write("victim.txt", "keep me");
  // A link at chip.hex.part points to victim; if the replace wrote through that name, victim's
  // text would change.
  fs::create_symlink(victim, dir.path() / "chip.hex.part");
  // A regular file at plan.txt.part must also come through untouched when plan.txt is replaced.
  const fs::path plan = dir.Write("plan.txt.part", "connect\n");
  ASSERT_TRUE(base::SafeReplaceFile(dir.path() / "chip.hex", "HEX").ok);
  ASSERT_TRUE(base::SafeReplaceFile(dir.path() / "plan.txt", "other").ok);
  EXPECT_EQ(ReadText(victim), "keep me");
  EXPECT_EQ(ReadText(plan), "connect\n");
  // The target becomes a regular file of its own, not a link to anything.
  EXPECT_FALSE(fs::is_symlink(dir.path() / "chip.hex"));
  EXPECT_EQ(ReadText(dir.path() / "chip.hex"), "HEX");
  EXPECT_TRUE(fs::is_symlink(dir.path() / "chip.hex.part"));
}

TEST(SafeFile, RefusesEveryTargetThatIsNotARegularFile) {
  Folder dir;
  const fs::path victim = dir.Write("victim.txt", "keep me");
  fs::create_symlink(victim, dir.path() / "link.hex");
  ASSERT_EQ(::mkfifo((dir.path() / "fifo.hex").c_str(), 0644), 0);
  fs::create_directory(dir.path() / "folder.hex");
  const struct {
    const char* name;
    const char* reason;
  } cases[] = {
      {"link.hex", "is a symbolic link, not a regular file"},
      {"fifo.hex", "is a named pipe, not a regular file"},
      {"folder.hex", "is a folder"},
  };
  for (const auto& c : cases) {
    // Each refused target must come back not ok, with the reason worded for its kind.
    const auto done = base::SafeReplaceFile(dir.path() / c.name, "HEX");
    EXPECT_FALSE(done.ok) << c.name;
    EXPECT_EQ(done.reason, c.reason) << c.name;
  }
  EXPECT_EQ(ReadText(victim), "keep me");
  EXPECT_TRUE(fs::is_symlink(dir.path() / "link.hex"));
  EXPECT_TRUE(fs::is_fifo(dir.path() / "fifo.hex"));
  // Four entries: victim plus the three refused targets, so nothing was added and nothing was
  // removed.
  EXPECT_EQ(dir.Entries(), 4);
}

TEST(SafeFile, RefusesADeviceNode) {
  // Only root may create a device node, so other users skip the test instead of failing it.
  if (::geteuid() != 0) GTEST_SKIP() << "making a device node needs root";
  Folder dir;
  const fs::path node = dir.path() / "null.hex";
  // Some file systems refuse device nodes even for root; that also skips.
  if (::mknod(node.c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0) {
    GTEST_SKIP() << "this file system takes no device nodes";
  }
  const auto done = base::SafeReplaceFile(node, "HEX");
  EXPECT_FALSE(done.ok);
  EXPECT_EQ(done.reason, "is a device, not a regular file");
  // The node is still a character device afterwards, so it was neither written through nor
  // replaced.
  EXPECT_TRUE(fs::is_character_file(node));
}

TEST(SafeFile, KeepsPermissionsAndOwnerAndGivesNewFilesTheUmask) {
  Folder dir;
  const fs::path secret = dir.Write("secret.hex", "old");
  ASSERT_EQ(::chmod(secret.c_str(), 0600), 0);
  const bool root = ::geteuid() == 0;
  // Giving a file to another owner needs root, so the owner part is checked only when running as
  // root.
  if (root) ASSERT_EQ(::chown(secret.c_str(), 1234, 2345), 0);
  ASSERT_TRUE(base::SafeReplaceFile(secret, "new").ok);
  struct stat info {};
  ASSERT_EQ(::stat(secret.c_str(), &info), 0);
  // Masking with 07777 keeps the permission bits together with setuid, setgid and sticky, so a
  // stray special bit would also fail the check.
  EXPECT_EQ(info.st_mode & 07777, 0600u);
  if (root) {
    EXPECT_EQ(info.st_uid, 1234u);
    EXPECT_EQ(info.st_gid, 2345u);
  }

  // With umask 027, a file created with mode 0666 comes out 0640, which is what the check below
  // expects; the saved mask is put back right after, so later tests are unaffected.
  const mode_t saved = ::umask(027);
  const auto done = base::SafeReplaceFile(dir.path() / "new.hex", "x");
  ::umask(saved);
  ASSERT_TRUE(done.ok);
  ASSERT_EQ(::stat((dir.path() / "new.hex").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0640u);
}

// A full disk part way: a small tmpfs in a private mount namespace, in a child process so the
// test's own namespace is untouched.
TEST(SafeFile, AFullDiskLeavesTheOldFileAndNothingElse) {
  // Unsharing the mount namespace and mounting tmpfs both need root.
  if (::geteuid() != 0) GTEST_SKIP() << "a private tmpfs needs root";
  Folder dir;
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // Exit code 77 means the setup could not be made here, and the parent turns it into a skip
    // instead of a failure.
    if (::unshare(CLONE_NEWNS) != 0) ::_exit(77);
    // Making the whole tree private and recursive keeps the tmpfs mount from spreading back to the
    // parent's namespace.
    if (::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) ::_exit(77);
    // A 64 KiB tmpfs over the scratch folder; the 256 KiB write below cannot fit, so it must fail
    // part way.
    if (::mount("tmpfs", dir.path().c_str(), "tmpfs", 0, "size=64k") != 0) ::_exit(77);
    const fs::path target = dir.Write("chip.hex", "old contents");
    const auto done = base::SafeReplaceFile(target, std::string(256 * 1024, 'A'));
    int entries = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(dir.path())) ++entries;
    // The child passes only if all four hold: not ok, the ENOSPC wording, old text intact, and a
    // single entry.
    const bool good = !done.ok && done.reason == "No space left on device" &&
                      ReadText(target) == "old contents" && entries == 1;
    ::_exit(good ? 0 : 1);
  }
  int status = 0;
  // waitpid must return this child's pid, or the status read from it means nothing.
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  // WEXITSTATUS is read only after WIFEXITED has been checked.
  if (WEXITSTATUS(status) == 77) GTEST_SKIP() << "no private mount namespace here";
  EXPECT_EQ(WEXITSTATUS(status), 0)
      << "the write did not fail cleanly: old file changed, temporary file left or wrong reason";
}

#endif

}  // namespace
