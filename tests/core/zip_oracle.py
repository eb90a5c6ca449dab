# Python's zipfile as an independent reader and writer of zip archives.
#   check <zip> <out-dir>   tests every CRC, prints one line per entry
#                           (name, size, CRC, method, flags) and writes each
#                           entry's bytes to <out-dir>/<index>
#   write <stored|deflated|stream> <zip> (<name> <file>)...
#                           stream: stored, written to a stream that cannot
#                           seek, so the sizes follow in data descriptors
import sys
import zipfile


class Unseekable:
    def __init__(self, f):
        self.f = f

    def write(self, b):
        return self.f.write(b)

    def flush(self):
        self.f.flush()


def check(path, out):
    with zipfile.ZipFile(path) as z:
        bad = z.testzip()
        if bad is not None:
            sys.exit("bad CRC: " + bad)
        for i, info in enumerate(z.infolist()):
            data = z.read(info)
            print("%s\t%d\t%08x\t%d\t%#06x" % (info.filename, info.file_size, info.CRC,
                                              info.compress_type, info.flag_bits))
            with open("%s/%d" % (out, i), "wb") as f:
                f.write(data)


def write(mode, path, pairs):
    method = zipfile.ZIP_DEFLATED if mode == "deflated" else zipfile.ZIP_STORED
    with open(path, "wb") as raw:
        target = Unseekable(raw) if mode == "stream" else raw
        with zipfile.ZipFile(target, "w") as z:
            for name, source in zip(pairs[0::2], pairs[1::2]):
                with open(source, "rb") as f:
                    data = f.read()
                info = zipfile.ZipInfo(name, date_time=(1980, 1, 1, 0, 0, 0))
                info.compress_type = method
                z.writestr(info, data)


if sys.argv[1] == "check":
    check(sys.argv[2], sys.argv[3])
else:
    write(sys.argv[2], sys.argv[3], sys.argv[4:])
