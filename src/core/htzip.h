// The compression facade: every component compresses and decompresses through
// THtZIP, which forwards to the implementation registered at start-up. All four
// operations read and write the zlib format (header and checksum trailer).
#pragma once

#include "rtl/intf.h"
#include "rtl/sysutils.h"

VM_EXCEPTION(EZLibError, Exception)
VM_EXCEPTION(EZCompressionError, EZLibError)
VM_EXCEPTION(EZDecompressionError, EZLibError)
// The output would pass the limit the caller gave ZDecompress.
VM_EXCEPTION(EZOutputLimitError, EZDecompressionError)

class IHtZipImplementation : public virtual IInterface {
 public:
  // One-shot compression at the default level; BestSpeed is not used.
  virtual void Compress(const TBytes& Src, TBytes& Dest, bool BestSpeed) = 0;
  // One-shot decompression into Dest, whose length (left unchanged) is the room
  // the caller expects the output to need.
  virtual void Decompress(const TBytes& Src, TBytes& Dest) = 0;
  // Level 1 when BestSpeed, else 9; Dest is replaced.
  virtual void ZCompress(const TBytes& Src, TBytes& Dest, bool BestSpeed) = 0;
  // Streamed decompression; Dest is replaced by the whole output. A MaxLength
  // above 0 stops a stream that inflates beyond it (hostile input) early.
  virtual void ZDecompress(const TBytes& Src, TBytes& Dest, size_t MaxLength) = 0;
};

class THtZIP {
 public:
  // Replaces (and releases) the registered implementation.
  static void RegisterImplementation(IPtr<IHtZipImplementation> AImplementation);
  static IPtr<IHtZipImplementation> Implementation();

  // Failures raise EZCompressionError or EZDecompressionError.
  static void Compress(const TBytes& Src, TBytes& Dest, bool BestSpeed = false);
  static void Decompress(const TBytes& Src, TBytes& Dest);
  static void ZCompress(const TBytes& Src, TBytes& Dest, bool BestSpeed = false);
  static void ZDecompress(const TBytes& Src, TBytes& Dest, size_t MaxLength = 0);
};

// The default implementation, over zlib.
class TDefZipImplementation : public TInterfacedObject, public IHtZipImplementation {
  VM_CLASS(TDefZipImplementation, TInterfacedObject)
 public:
  void Compress(const TBytes& Src, TBytes& Dest, bool BestSpeed) override;
  void Decompress(const TBytes& Src, TBytes& Dest) override;
  void ZCompress(const TBytes& Src, TBytes& Dest, bool BestSpeed) override;
  void ZDecompress(const TBytes& Src, TBytes& Dest, size_t MaxLength) override;
};
