/*
 * Reads, writes, copies and resizes streams of bytes held in memory or in files. The base class
 * builds exact-count transfers, copying and measuring on Read, Write and Seek, and a short
 * transfer becomes an exception in ReadBuffer or WriteBuffer. The memory classes share FMemory,
 * FSize and FPosition, and TMemoryStream renews the first two through SetPointer whenever its
 * vector changes size. The file class works on a POSIX descriptor that it closes when destroyed.
 */
#include "vcl/Streams.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <string>

#include "os/OutsideFile.h"

namespace vcl {

void TStream::SetSize(int64_t) { throw EStreamError("Stream size cannot be changed"); }

void TStream::ReadBuffer(void* Buffer, int32_t Count) {
  if (Count != 0 && Read(Buffer, Count) != Count) throw EReadError("Stream read error");
}

void TStream::WriteBuffer(const void* Buffer, int32_t Count) {
  if (Count != 0 && Write(Buffer, Count) != Count) throw EWriteError("Stream write error");
}

int64_t TStream::CopyFrom(TStream* Source, int64_t Count) {
  // A Count of 0 means the whole source from its start; any other count copies from the source's
  // current position.
  if (Count == 0) {
    Source->SetPosition(0);
    Count = Source->Size();
  }
  uint8_t buffer[65536];
  for (int64_t left = Count; left > 0;) {
    // Blocks hold up to 65536 bytes: 150000 bytes go as 65536, 65536 and 18928.
    const auto n = static_cast<int32_t>(std::min<int64_t>(left, sizeof buffer));
    Source->ReadBuffer(buffer, n);
    WriteBuffer(buffer, n);
    left -= n;
  }
  return Count;
}

int64_t TStream::Size() {
  // Measures by seeking to the end, so the old position has to be noted first and restored
  // afterwards.
  const int64_t position = Seek(0, TSeekOrigin::soCurrent);
  const int64_t size = Seek(0, TSeekOrigin::soEnd);
  Seek(position, TSeekOrigin::soBeginning);
  return size;
}

int32_t TCustomMemoryStream::Read(void* Buffer, int32_t Count) {
  if (Count <= 0 || FPosition >= FSize) return 0;
  const auto n = static_cast<int32_t>(std::min<int64_t>(Count, FSize - FPosition));
  std::memcpy(Buffer, FMemory + FPosition, static_cast<size_t>(n));
  FPosition += n;
  return n;
}

// Accepts nothing, so WriteBuffer raises for any nonzero count unless a derived class overrides
// this.
int32_t TCustomMemoryStream::Write(const void*, int32_t) { return 0; }

int64_t TCustomMemoryStream::Seek(int64_t Offset, TSeekOrigin Origin) {
  switch (Origin) {
    case TSeekOrigin::soBeginning: FPosition = Offset; break;
    case TSeekOrigin::soCurrent: FPosition += Offset; break;
    case TSeekOrigin::soEnd: FPosition = FSize + Offset; break;
  }
  // Only the lower bound is enforced. A position past the end is allowed: Read returns 0 there,
  // and TMemoryStream::Write grows the data to reach it.
  FPosition = std::max<int64_t>(FPosition, 0);
  return FPosition;
}

void TCustomMemoryStream::SaveToStream(TStream* Stream) {
  for (int64_t done = 0; done < FSize;) {
    // WriteBuffer takes a 32-bit count, so larger contents go out in pieces. FPosition is neither
    // used nor moved.
    const auto n = static_cast<int32_t>(std::min<int64_t>(FSize - done, std::numeric_limits<int32_t>::max()));
    Stream->WriteBuffer(FMemory + done, n);
    done += n;
  }
}

void TCustomMemoryStream::SetPointer(void* Ptr, int64_t Size) {
  FMemory = static_cast<uint8_t*>(Ptr);
  FSize = Size;
}

int32_t TMemoryStream::Write(const void* Buffer, int32_t Count) {
  if (Count <= 0) return 0;
  const int64_t end = FPosition + Count;
  // A gap before the position is filled with zeros: with 4 bytes held and the position at 10,
  // writing 2 gives size 12 and zeros in bytes 4 to 9. Growing may move the vector, so FMemory is
  // renewed before the copy.
  if (end > static_cast<int64_t>(FData.size())) {
    FData.resize(static_cast<size_t>(end));
    SetPointer(FData.data(), end);
  }
  std::memcpy(FMemory + FPosition, Buffer, static_cast<size_t>(Count));
  FPosition = end;
  return Count;
}

void TMemoryStream::SetSize(int64_t NewSize) {
  FData.resize(static_cast<size_t>(std::max<int64_t>(NewSize, 0)));
  SetPointer(FData.data(), static_cast<int64_t>(FData.size()));
  // Shrinking pulls the position back to the new end; growing leaves it alone.
  FPosition = std::min(FPosition, FSize);
}

void TMemoryStream::Clear() {
  FData.clear();
  SetPointer(nullptr, 0);
  FPosition = 0;
}

void TMemoryStream::LoadFromStream(TStream* Stream) {
  Stream->SetPosition(0);
  const int64_t count = Stream->Size();
  SetSize(count);
  if (count > 0) Stream->ReadBuffer(FMemory, static_cast<int32_t>(count));
  FPosition = 0;
}

void TMemoryStream::LoadFromFile(const String& FileName) {
  TFileStream file(FileName, fmOpenRead);
  LoadFromStream(&file);
}

TFileStream::TFileStream(const String& FileName, uint32_t Mode) {
  if (Mode == fmCreate) {
    FHandle = ::open(FileName.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (FHandle < 0) throw EFCreateError("Cannot create file \"" + FileName + "\"");
    return;
  }
  // The low two bits of Mode choose the access; its other bits have no effect here.
  const int access = (Mode & 3) == fmOpenWrite ? O_WRONLY : (Mode & 3) == fmOpenReadWrite ? O_RDWR : O_RDONLY;
  // Files read come from outside: regular ones only, so that a FIFO never blocks.
  std::string why;
  FHandle = access == O_RDONLY ? os::OpenOutsideFile(FileName, why) : ::open(FileName.c_str(), access | O_CLOEXEC);
  if (FHandle < 0) throw EFOpenError("Cannot open file \"" + FileName + "\"");
}

TFileStream::~TFileStream() {
  if (FHandle >= 0) ::close(FHandle);
}

int32_t TFileStream::Read(void* Buffer, int32_t Count) {
  int32_t done = 0;
  while (done < Count) {
    const ssize_t n = ::read(FHandle, static_cast<uint8_t*>(Buffer) + done, static_cast<size_t>(Count - done));
    // One call may deliver less than asked, so the loop goes on until Count is reached or the end
    // or an error stops it. The bytes read so far are still reported.
    if (n <= 0) break;
    done += static_cast<int32_t>(n);
  }
  return done;
}

int32_t TFileStream::Write(const void* Buffer, int32_t Count) {
  int32_t done = 0;
  while (done < Count) {
    const ssize_t n = ::write(FHandle, static_cast<const uint8_t*>(Buffer) + done, static_cast<size_t>(Count - done));
    if (n <= 0) break;
    done += static_cast<int32_t>(n);
  }
  return done;
}

int64_t TFileStream::Seek(int64_t Offset, TSeekOrigin Origin) {
  const int whence = Origin == TSeekOrigin::soBeginning ? SEEK_SET
                     : Origin == TSeekOrigin::soCurrent ? SEEK_CUR
                                                        : SEEK_END;
  return static_cast<int64_t>(::lseek(FHandle, static_cast<off_t>(Offset), whence));
}

void TFileStream::SetSize(int64_t NewSize) {
  // ftruncate leaves the file offset where it was, unlike TMemoryStream::SetSize, which clamps the
  // position.
  if (::ftruncate(FHandle, static_cast<off_t>(NewSize)) != 0) throw EStreamError("Stream size cannot be changed");
}

}  // namespace vcl
