#!/usr/bin/env python3
"""Writes the source texts of the test fixtures into a corpus folder.

The fixtures: every input file of the end-to-end cases (pieces expanded), the examples,
and the string literals of the lexer and rewrite unit tests but their messages.
    seed_corpus.py CORPUS_DIR
"""

import hashlib
import pathlib
import re
import sys
import tomllib

root = pathlib.Path(__file__).resolve().parents[2]
sys.path.insert(0, str(root / "tests" / "e2e"))
from run_cases import text_bytes  # noqa: E402

corpus = pathlib.Path(sys.argv[1])
corpus.mkdir(parents=True, exist_ok=True)

C_STRING = re.compile(r'"((?:[^"\\\n]|\\.)*)"')
C_ESCAPE = re.compile(r'\\(x[0-9A-Fa-f]{1,2}|[0-7]{1,3}|.)')
SIMPLE_ESCAPES = {"n": "\n", "t": "\t", "r": "\r", "f": "\f", "v": "\v", "a": "\a", "b": "\b"}


def c_string_bytes(body):
    def one(match):
        e = match.group(1)
        if e[0] == "x":
            return chr(int(e[1:], 16))
        if e[0].isdigit():
            return chr(int(e, 8) & 0xFF)
        return SIMPLE_ESCAPES.get(e, e)
    return C_ESCAPE.sub(one, body).encode("latin-1", errors="replace")


def add(data):
    if data and len(data) <= 1 << 12:
        (corpus / hashlib.sha1(data).hexdigest()).write_bytes(data)


for case_file in sorted((root / "tests" / "e2e").glob("*/*.toml")):
    for case in tomllib.loads(case_file.read_text())["case"]:
        for content in case.get("files", {}).values():
            add(text_bytes(content))
for example in sorted((root / "examples").glob("*.cpp")):
    add(example.read_bytes())
for test in sorted((root / "tests" / "unit").glob("*/*_test.cpp")):
    if test.parent.name in ("lexer", "rewrite") or test.name in ("compiler_reading_test.cpp",
                                                                  "fix_mode_test.cpp"):
        for body in C_STRING.findall(test.read_text()):
            if "(): " not in body:  # a message, not a text
                add(c_string_bytes(body))
