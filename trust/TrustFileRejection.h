#pragma once

// Why a public key file or a signature file was refused. Both are read
// strictly: a file is exactly its lines, each as the signer writes it, or it
// is refused with the first fault met from the top. A plain value; the words
// for it are chosen by the front ends. Standard library only.

namespace zentrova {

enum class TrustFileFault {
  Unreadable,          // the file cannot be opened or read: `error` (errno; EISDIR for a folder,
                       // kErrorNotRegularFile from image/ImageFile.h for a FIFO, device or socket)
  TooLarge,            // the file holds more bytes than a file of its kind may
  MissingLine,         // the text ends before `line` (an empty file: line 1)
  CarriageReturn,      // `line` ends in CR LF; the signer ends its lines in LF alone
  NoUntrustedComment,  // `line` (1) does not start with "untrusted comment: "
  NoTrustedComment,    // `line` (3) does not start with "trusted comment: "
  NotBase64,           // `line` is no base64 text: a character outside the alphabet, a length
                       // that is no multiple of 4, padding before its end, or bits set past
                       // the last byte
  WrongSize,           // `line` decodes to another number of bytes than its field holds
  UnknownAlgorithm,    // `line` names a signature algorithm this kind of file never has
  IsSignature,         // a public key was due: `line` holds a signature's 74 bytes
  IsPublicKey,         // a signature was due: `line` holds a public key's 42 bytes
  IsSecretKey,         // `line` holds the 158 bytes of a secret key, which never leaves its signer
  ExtraData,           // there is more after the file's last line and its line end: from `line` on
};

struct TrustFileRejection {
  TrustFileFault fault = TrustFileFault::MissingLine;
  int line = 0;   // the line at fault, from 1; 0 for Unreadable and TooLarge
  int error = 0;  // Unreadable: the errno value

  bool operator==(const TrustFileRejection&) const = default;
};

}  // namespace zentrova
