#!/usr/bin/env python3
"""Writes every source text of the end-to-end cases and the examples into a corpus folder."""

import hashlib
import pathlib
import sys
import tomllib

root = pathlib.Path(__file__).resolve().parents[2]
corpus = pathlib.Path(sys.argv[1])
corpus.mkdir(parents=True, exist_ok=True)


def add(data):
    if data and len(data) <= 1 << 16:
        (corpus / hashlib.sha1(data).hexdigest()).write_bytes(data)


for case_file in sorted((root / "tests" / "e2e").glob("*/*.toml")):
    for case in tomllib.loads(case_file.read_text())["case"]:
        for content in case.get("files", {}).values():
            if isinstance(content, str):
                add(content.encode("latin-1"))
for example in (root / "examples").glob("*.cpp"):
    add(example.read_bytes())
