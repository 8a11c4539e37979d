#!/usr/bin/env python3
"""Holds HACKING.md to the code it names, and the prose that counts the checks to the pipeline:

- every backticked word of HACKING shaped like a C++ name (`readSrcFile`, `bcLocatePos()`,
  `BcSpanLog`, `kPipeline`, `LC_CODE`, `Mender::carryLogOver`) stands in the sources;
- every backticked path under the product's folders and tests/ exists, and every backticked
  file name names a file of the rooms, the tests or the benchmarks;
- a number before "checks" or "rewriting passes" in README, the manual and HACKING is the count
  of kPipeline's entries of that role.

    hacking_names.py ROOT
"""
import pathlib
import re
import sys

ROOMS = ["platform", "converter", "lexer", "rewrite", "gate", "tools", "msgbox"]
FOLDERS = ROOMS + ["tests", "bench", "cmake", "scripts", "docs", "examples", "man"]
NUMBERS = {"one": 1, "two": 2, "three": 3, "four": 4, "five": 5, "six": 6, "seven": 7, "eight": 8}
CXX_NAME = re.compile(r"^(?:[A-Za-z_]\w*::)?(?:[a-z]+[A-Z]\w*|[A-Z][a-z]+[A-Z]\w*|k[A-Z]\w*|LC_[A-Z_]+)(?:\(\))?$")


def main():
    root = pathlib.Path(sys.argv[1])
    hacking = (root / "HACKING.md").read_text()
    sources = "\n".join(p.read_text(errors="replace") for folder in ROOMS + ["tests", "bench"]
                        for p in (root / folder).rglob("*") if p.suffix in (".h", ".cpp", ".py"))
    files = {p.name for folder in ROOMS + ["tests", "bench"] for p in (root / folder).rglob("*") if p.is_file()}
    wrong = []
    for word in sorted(set(re.findall(r"`([^`\n]+)`", hacking))):
        if CXX_NAME.match(word):
            name = word.removesuffix("()").split("::")[-1]
            if not re.search(rf"\b{re.escape(name)}\b", sources):
                wrong.append(f"`{word}` names nothing in the sources")
        elif "/" in word and word.split("/")[0] in FOLDERS and " " not in word:
            path = word.split(" ")[0]
            if "*" in path or "<" in path:
                if not list(root.glob(re.sub(r"<[^>]*>", "*", path))):
                    wrong.append(f"`{word}` matches no path")
            elif not (root / path).exists():
                wrong.append(f"`{word}` is no path of the tree")
        elif re.fullmatch(r"[\w-]+\.(h|cpp)", word) and word not in files:
            wrong.append(f"`{word}` is no file of the rooms")
    pipeline = (root / "converter" / "pipeline.h").read_text()
    table = pipeline[pipeline.index("kPipeline[] = {"):pipeline.index("};", pipeline.index("kPipeline[] = {"))]
    counts = {"checks": table.count("PassRole::check}"),
              "rewriting passes": table.count("PassRole::rewrite}")}
    for doc in ("README.md", "HACKING.md", "man/quillet.1.in"):
        text = re.sub(r"\s+", " ", (root / doc).read_text())
        for number, what in re.findall(r"\b(" + "|".join(NUMBERS) + r"|both) (checks|rewriting passes)\b", text):
            said = 2 if number == "both" else NUMBERS[number]
            if said != counts[what]:
                wrong.append(f"{doc} says {number} {what}; the pipeline has {counts[what]}")
    if wrong:
        print("hacking_names:\n  " + "\n  ".join(wrong), file=sys.stderr)
        sys.exit(1)
    print("hacking_names: HACKING names what stands, and the counts are the pipeline's")


main()
