#pragma once

// What the "-lh5-" decoder (lzh/Decoder.h) met in a stream it could not
// decode. A plain value; the operator's words for it are chosen by the front
// ends (explain/EndingWords). Standard library only.

namespace zentrova {

enum class DecodeError {
  None,                  // the stream decoded completely
  Truncated,             // the data ends inside a block: a field needs bits past the last byte
  EmptyBlock,            // a block's item count is 0 (the encoder never writes an empty block)
  CountOutOfRange,       // a count names more lengths than its alphabet has (table code above
                         // 19, main code above 510, distance code above 14), or a run of zero
                         // main lengths passes the main code's count
  SymbolOutOfRange,      // the single-symbol form names a symbol outside its alphabet
  CodeLengthTooLong,     // a code length in the length form beyond 16 bits
  OversubscribedCode,    // code lengths with more codes than bit patterns (Kraft sum above 1)
  IncompleteCode,        // code lengths that leave bit patterns without a symbol (Kraft sum
                         // below 1; a table of only zero lengths too)
  DistanceBeyondWindow,  // a distance of 8192, one beyond the window's reach of 8191
  DistanceBeforeStart,   // a match reaches back before the first byte of the output
  TrailingBits,          // the bits after the last block are not all zero
  OutputLimit,           // the output would grow beyond the caller's limit
  MissingTrailer,        // a compressed image file shorter than its trailer or not ending in it
};

}  // namespace zentrova
