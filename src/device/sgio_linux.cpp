/*
 * Sends SCSI commands to optical drives through the kernel's SG_IO ioctl. A drive letter becomes
 * an open file descriptor, which serves as the handle, and the object remembers the device index
 * behind each descriptor so that an address query can go back to sysfs. Address queries therefore
 * need a handle from OpenDrive. CloseDrive forgets the index before closing, because the kernel
 * may hand the same descriptor number out again.
 */
#ifdef __linux__
// SG_IO on /dev/srN. /dev/srN has the drive letter D + N; its SCSI address comes from sysfs,
// with host numbers renumbered compactly from 0 so that device entries keep single digits.

#include <fcntl.h>
#include <scsi/sg.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>
#include <string>

#include "device/ospassthrough.h"

namespace pv {

namespace {

constexpr char FirstLetter = 'D';
constexpr unsigned TimeoutMs = 120000;

struct TSysfsAddress {
  int Host = 0, Channel = 0, Target = 0, Lun = 0;
};

std::string DevicePath(char Letter) { return "/dev/sr" + std::to_string(Letter - FirstLetter); }

bool ReadSysfsAddress(int Index, TSysfsAddress& Address) {
  std::error_code error;
  // The link's last component reads host:channel:target:lun, so a target ending in 2:0:0:1 gives
  // host 2 and LUN 1. A name without four numbers counts as failure.
  const auto link = std::filesystem::read_symlink(
      "/sys/class/block/sr" + std::to_string(Index) + "/device", error);
  if (error) return false;
  const std::string name = link.filename().string();
  return std::sscanf(name.c_str(), "%d:%d:%d:%d", &Address.Host, &Address.Channel,
                     &Address.Target, &Address.Lun) == 4;
}

class TLinuxPassThrough : public TPassThrough {
 public:
  bool IsCDDrive(char Letter) override {
    // Letters D to Z become indexes 0 to 22; the check keeps a lower letter from giving a negative
    // index.
    if (Letter < FirstLetter || Letter > 'Z') return false;
    struct stat info;
    return stat(DevicePath(Letter).c_str(), &info) == 0 && S_ISBLK(info.st_mode);
  }

  TDriveHandle OpenDrive(char Letter) override {
    if (Letter < FirstLetter || Letter > 'Z') return InvalidDriveHandle;
    const std::string path = DevicePath(Letter);
    // O_NONBLOCK lets the open succeed with no disc in the drive. Read-only access is the fallback
    // when read-write is refused.
    int fd = open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return InvalidDriveHandle;
    FIndexOfHandle[fd] = Letter - FirstLetter;
    return fd;
  }

  bool QueryDriveAddress(TDriveHandle Handle, TScsiAddress& Address) override {
    const auto found = FIndexOfHandle.find(int(Handle));
    TSysfsAddress sysfs;
    if (found == FIndexOfHandle.end() || !ReadSysfsAddress(found->second, sysfs)) return false;
    Address.PortNumber = uint8_t(CompactHost(sysfs.Host));
    Address.PathId = uint8_t(sysfs.Channel);
    Address.TargetId = uint8_t(sysfs.Target);
    Address.Lun = uint8_t(sysfs.Lun);
    return true;
  }

  bool Execute(TDriveHandle Handle, TPassThroughCommand& Command) override {
    sg_io_hdr_t io{};
    io.interface_id = 'S';
    io.dxfer_direction = Command.Direction == TDataDirection::In    ? SG_DXFER_FROM_DEV
                         : Command.Direction == TDataDirection::Out ? SG_DXFER_TO_DEV
                                                                    : SG_DXFER_NONE;
    io.cmd_len = Command.CDBLength;
    io.cmdp = Command.CDB;
    // SenseLength works both ways: here it is the caller's limit, capped to the array, and after
    // the call it holds the number of bytes received.
    io.mx_sb_len = std::min<uint8_t>(Command.SenseLength, sizeof Command.Sense);
    io.sbp = Command.Sense;
    io.dxfer_len = Command.Direction == TDataDirection::None ? 0 : Command.DataLength;
    io.dxferp = io.dxfer_len ? Command.Data : nullptr;
    io.timeout = TimeoutMs;
    if (ioctl(int(Handle), SG_IO, &io) < 0) {
      Command.ErrorText = std::strerror(errno);
      return false;
    }
    // A transport or driver failure without a SCSI status is no answer from the drive.
    if (io.status == 0 && (io.host_status != 0 || (io.driver_status & 0x0F) != 0)) {
      char text[64];
      std::snprintf(text, sizeof text, "SG_IO host status 0x%02X, driver status 0x%02X", io.host_status, io.driver_status);
      Command.ErrorText = text;
      return false;
    }
    // A command the drive rejected also returns true, so callers must check ScsiStatus and the
    // sense bytes.
    Command.ScsiStatus = io.status;
    Command.SenseLength = io.sb_len_wr;
    return true;
  }

  void CloseDrive(TDriveHandle Handle) override {
    if (Handle == InvalidDriveHandle) return;
    FIndexOfHandle.erase(int(Handle));
    close(int(Handle));
  }

 private:
  // Position of Host among the hosts of all sr devices.
  static int CompactHost(int Host) {
    // The set sorts the hosts and drops duplicates: with drives on hosts 2, 5 and 5, host 5
    // becomes 1. A drive appearing on a lower host shifts the later numbers.
    std::set<int> hosts;
    for (int index = 0; index < 'Z' - FirstLetter + 1; ++index) {
      TSysfsAddress address;
      if (ReadSysfsAddress(index, address)) hosts.insert(address.Host);
    }
    return int(std::distance(hosts.begin(), hosts.find(Host)));
  }

  std::map<int, int> FIndexOfHandle;
};

}  // namespace

std::unique_ptr<TPassThrough> CreateOSPassThrough() { return std::make_unique<TLinuxPassThrough>(); }

} // namespace pv

#endif
