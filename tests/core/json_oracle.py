# Reads a JSON text and writes it again in one canonical form, keeping
# duplicate keys and member order, every non-ASCII character and control
# character as \u escapes (pairs beyond the BMP): an independent reader and
# writer to check ours against.
import json
import sys


class Pairs(list):
    pass


def emit(value, out):
    if isinstance(value, Pairs):
        out.append("{")
        out.append(",".join(json.dumps(k) + ":" + emit_text(v) for k, v in value))
        out.append("}")
    elif isinstance(value, list):
        out.append("[" + ",".join(emit_text(v) for v in value) + "]")
    elif isinstance(value, bool) or value is None:
        out.append(json.dumps(value))
    elif isinstance(value, (int, float)):
        out.append(repr(value))
    else:
        out.append(json.dumps(value))


def emit_text(value):
    out = []
    emit(value, out)
    return "".join(out)


with open(sys.argv[1], "rb") as f:
    text = f.read().decode("utf-8")
print(emit_text(json.loads(text, object_pairs_hook=Pairs)))
