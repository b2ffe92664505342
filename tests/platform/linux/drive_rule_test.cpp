// Which folder is drive A:, on real mounts: the floppy's mount point, else the one stick
// the automounter mounted in the user's folder, and never a folder of a file system.

#include <gtest/gtest.h>
#include <sys/mount.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <functional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/drive.h"
#include "platform/drive_survey.h"
#include "test_support/drives.h"

namespace {

namespace fs = std::filesystem;
using platform::DriveA;
using platform::DriveFinding;

// A host with a floppy mount point and an automounter's folder, in a scratch folder;
// every mount made is detached when the object goes, also when a test fails.
class Host {
 public:
  ~Host() {
    for (auto point = mounts_.rbegin(); point != mounts_.rend(); ++point) {
      umount2(point->c_str(), MNT_DETACH);
    }
  }
  fs::path operator/(const fs::path& name) const { return dir_.path() / name; }
  const fs::path& path() const { return dir_.path(); }

  void Folder(const fs::path& name) { fs::create_directories(*this / name); }
  void Tmpfs(const fs::path& name) {
    Folder(name);
    Mount("tmpfs", *this / name, "tmpfs", 0, "size=1m,mode=0755");
  }
  // Mounts the folder `from` (or a file system's root) on `name` as well.
  void Bind(const fs::path& from, const fs::path& name) {
    Folder(name);
    Mount((*this / from).c_str(), *this / name, nullptr, MS_BIND, nullptr);
  }
  void Unmount(const fs::path& name) {
    if (umount2((*this / name).c_str(), MNT_DETACH) != 0) {
      throw std::runtime_error("unmounting " + name.string() + ": " + std::strerror(errno));
    }
  }

  DriveA Drive() const { return DriveA::MountPoint(*this / "floppy0", *this / "media"); }

 private:
  void Mount(const char* source, const fs::path& point, const char* type, unsigned long flags,
             const char* options) {
    if (mount(source, point.c_str(), type, flags, options) != 0) {
      throw std::runtime_error("mounting on " + point.string() +
                               " (needs root): " + std::strerror(errno));
    }
    mounts_.push_back(point);
  }

  test_support::TempDir dir_{"host"};
  std::vector<fs::path> mounts_;
};

// Every path below the host's folder, but for the inside of "stickfs", a file system
// that tests mount elsewhere whole or in part, and see there.
std::set<fs::path> Tree(const fs::path& root) {
  std::set<fs::path> paths;
  for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator();
       ++it) {
    paths.insert(it->path());
    if (it->path() == root / "stickfs") it.disable_recursion_pending();
  }
  return paths;
}

struct Layout {
  const char* name;
  std::function<void(Host&)> make;
  DriveFinding finding;
  std::string folder;               // below the host's folder
  std::vector<std::string> sticks;  // with several
  bool named = false;               // floppy0 named as a folder, as EXAM_LOGIN_DRIVE_A does
};

void PrintTo(const Layout& layout, std::ostream* os) { *os << layout.name; }

class DriveRule : public testing::TestWithParam<Layout> {};

// The finding, and what a folder's creation does with it: on the disk alone, or nowhere.
TEST_P(DriveRule, FindsTheDiskOrNoneAndWritesNowhereElse) {
  const Layout& layout = GetParam();
  Host host;
  host.Folder("floppy0");
  layout.make(host);
  const DriveA drive = layout.named ? DriveA::Folder(host / "floppy0") : host.Drive();

  platform::DriveSurvey survey = platform::SurveyDriveA(drive);
  EXPECT_EQ(survey.finding, layout.finding);
  EXPECT_EQ(survey.folder, host / layout.folder);
  std::vector<fs::path> sticks;
  for (const std::string& stick : layout.sticks) sticks.push_back(host / "media" / stick);
  EXPECT_EQ(survey.sticks, sticks);
  const bool disk = layout.finding == DriveFinding::kDisk;
  EXPECT_EQ(survey.root.valid(), disk);
  EXPECT_EQ(survey.error == platform::kErrorSuccess, disk);
  if (disk || layout.finding == DriveFinding::kNotFileSystemRoot) {
    ASSERT_TRUE(survey.mount.has_value());
    EXPECT_EQ(survey.mount->mount_point, fs::weakly_canonical(host / layout.folder));
  }

  const std::set<fs::path> before = Tree(host.path());
  const auto files = platform::MakeFileServices(drive);
  EXPECT_EQ(files->CreateDirectory("A:\\Source"),
            disk ? platform::kErrorSuccess : platform::kErrorNotReady);
  std::set<fs::path> after = Tree(host.path());
  if (disk) {
    EXPECT_EQ(after.erase(host / layout.folder / "Source"), 1U);
  }
  EXPECT_EQ(after, before);
}

const Layout kLayouts[] = {
    {"nothing mounted, a folder left behind",
     [](Host& h) { h.Folder("media/EXAMDISK"); },
     DriveFinding::kNoDisk,
     "floppy0",
     {},
     false},
    {"no automounter's folder", [](Host&) {}, DriveFinding::kNoDisk, "floppy0", {}, false},
    {"the floppy first",
     [](Host& h) {
       h.Tmpfs("floppy0");
       h.Tmpfs("media/EXAMDISK");
     },
     DriveFinding::kDisk,
     "floppy0",
     {},
     false},
    {"one stick",
     [](Host& h) { h.Tmpfs("media/EXAMDISK"); },
     DriveFinding::kDisk,
     "media/EXAMDISK",
     {},
     false},
    {"a stick's second name beside a folder left behind",
     [](Host& h) {
       h.Folder("media/EXAMDISK");
       h.Tmpfs("media/EXAMDISK1");
     },
     DriveFinding::kDisk,
     "media/EXAMDISK1",
     {},
     false},
    {"three sticks",
     [](Host& h) {
       h.Tmpfs("media/EXAMDISK10");
       h.Tmpfs("media/EXAMDISK");
       h.Tmpfs("media/EXAMDISK2");
     },
     DriveFinding::kSeveralSticks,
     "media",
     {"EXAMDISK", "EXAMDISK2", "EXAMDISK10"},
     false},
    {"other names",
     [](Host& h) {
       for (const char* name : {"examdisk", "EXAMDISK01", "EXAMDISK_2", "EXAMDISK 1", "OTHER"}) {
         h.Tmpfs(fs::path("media") / name);
       }
     },
     DriveFinding::kNoDisk,
     "floppy0",
     {},
     false},
    {"a link to a stick",
     [](Host& h) {
       h.Tmpfs("elsewhere");
       h.Folder("media");
       fs::create_directory_symlink(h / "elsewhere", h / "media/EXAMDISK");
     },
     DriveFinding::kNoDisk,
     "floppy0",
     {},
     false},
    {"a folder of a file system on the floppy's mount point",
     [](Host& h) {
       h.Tmpfs("stickfs");
       h.Folder("stickfs/SUB");
       h.Bind("stickfs/SUB", "floppy0");
     },
     DriveFinding::kNotFileSystemRoot,
     "floppy0",
     {},
     false},
    {"a folder of a file system as the stick",
     [](Host& h) {
       h.Tmpfs("stickfs");
       h.Folder("stickfs/SUB");
       h.Bind("stickfs/SUB", "media/EXAMDISK");
     },
     DriveFinding::kNotFileSystemRoot,
     "media/EXAMDISK",
     {},
     false},
    {"a whole file system bound on the floppy's mount point",
     [](Host& h) {
       h.Tmpfs("stickfs");
       h.Bind("stickfs", "floppy0");
     },
     DriveFinding::kDisk,
     "floppy0",
     {},
     false},
    {"a named folder is any folder",
     [](Host& h) {
       h.Tmpfs("stickfs");
       h.Folder("stickfs/SUB");
       h.Bind("stickfs/SUB", "floppy0");
     },
     DriveFinding::kDisk,
     "floppy0",
     {},
     true},
};

INSTANTIATE_TEST_SUITE_P(Layouts, DriveRule, testing::ValuesIn(kLayouts),
                         [](const testing::TestParamInfo<Layout>& info) {
                           std::string name = info.param.name;
                           for (char& c : name) {
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           }
                           return name;
                         });

// A stick pulled and another mounted during one hold: the hold's steps stay on the stick
// it chose; the next hold chooses again.
TEST(DriveRuleHold, ChoosesOncePerHold) {
  Host host;
  host.Folder("floppy0");
  host.Tmpfs("media/EXAMDISK");
  const auto files = platform::MakeFileServices(host.Drive());
  ASSERT_EQ(files->HoldDrive(), platform::kErrorSuccess);
  host.Unmount("media/EXAMDISK");
  host.Tmpfs("media/EXAMDISK1");
  EXPECT_EQ(files->CreateDirectory("A:\\Source"), platform::kErrorSuccess);
  platform::EntryFacts facts;
  ASSERT_EQ(files->DescribeEntry("A:\\Source", facts), platform::kErrorSuccess);
  EXPECT_EQ(facts.host_path, (host / "media/EXAMDISK/Source").string());
  files->ReleaseDrive();

  EXPECT_TRUE(fs::is_empty(host / "media/EXAMDISK"));
  EXPECT_TRUE(fs::is_empty(host / "media/EXAMDISK1"));
  EXPECT_EQ(files->CreateDirectory("A:\\Source"), platform::kErrorSuccess);
  EXPECT_TRUE(fs::is_directory(host / "media/EXAMDISK1/Source"));
  ASSERT_EQ(files->DescribeEntry("A:\\", facts), platform::kErrorSuccess);
  EXPECT_EQ(facts.host_path, (host / "media/EXAMDISK1").string());
}

}  // namespace
