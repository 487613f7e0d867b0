#!/usr/bin/env python3
"""Writes samples/sample-firmware.mot from samples/sample-firmware.img.

The S-record sample holds the bundled binary sample (tag "REV-" at offset 8,
version 3.0.1) as S3 records of 32 data bytes from address 0, with CR LF line
ends. Converted with the base address 0 (an empty Base Address entry reads as
0 too) it gives the binary sample byte for byte, so converting it beside
itself rewrites samples/sample-firmware.img unchanged. Records of 32 zero
bytes are left out: the conversion fills gaps with zeros.
Run from anywhere: scripts/make-sample-mot.py
"""
import pathlib

RECORD_BYTES = 32
SAMPLES = pathlib.Path(__file__).resolve().parent.parent / "samples"


def record(kind, address, data, address_bytes):
    body = bytes([address_bytes + len(data) + 1]) + address.to_bytes(address_bytes, "big") + data
    checksum = ~sum(body) & 0xFF
    return "S%d%s%02X\r\n" % (kind, body.hex().upper(), checksum)


def main():
    image = (SAMPLES / "sample-firmware.img").read_bytes()
    lines = [record(0, 0, b"sample-firmware", 2)]
    for offset in range(0, len(image), RECORD_BYTES):
        data = image[offset:offset + RECORD_BYTES]
        # The image ends with the last record, so that one is always written.
        if any(data) or offset + RECORD_BYTES >= len(image):
            lines.append(record(3, offset, data, 4))
    lines.append(record(7, 0, b"", 4))
    (SAMPLES / "sample-firmware.mot").write_bytes("".join(lines).encode("ascii"))


if __name__ == "__main__":
    main()
