#!/usr/bin/env bash
# Builds the packages from existing builds and checks what they hold and that what they
# install works.
#   scripts/test-package.sh [RELEASE_BUILD_DIR] [WINDOWS_BUILD_DIR]
# RELEASE_BUILD_DIR (default build/release) must be built already: nothing is rebuilt. Its
# Debian package is checked by its member list and control fields, unpacked into a scratch
# root and used there: the installed quillet converts the bundled example, the installed
# manual pages render without warnings and list every message the programs print. As root
# with apt-get, the package is also installed on this machine, used from PATH and removed.
# With WINDOWS_BUILD_DIR, the Windows zip is built there and checked too.
# Everything is written under <build>/packages.
#
# The machine is left with the quillet package it had. When one is installed before the
# test, its version, its automatic mark and the checksums of its files are noted, and
# afterwards, also when the test fails or is interrupted, it is installed again and checked
# against them:
# - the same package as the one built here (same version, same files, none changed since)
#   is put back by reinstalling the built .deb;
# - any other (another version or build, or files changed since) is first kept as a .deb
#   by dpkg-repack in <build>/packages/earlier/, which is put back and then deleted (when
#   it cannot be put back it stays there, and later runs refuse to start until it is
#   installed or deleted);
# - another one without dpkg-repack, a held one or one in any state but installed (such
#   as config-files or half-installed) cannot be put back: the apt-get step is skipped,
#   with a note, and the package stays untouched.
set -euo pipefail
trap 'exit 130' INT
trap 'exit 143' TERM

root=$(cd "$(dirname "$0")/.." && pwd)
release=$(realpath "${1:-$root/build/release}")
windows=${2:+$(realpath "$2")}

fail() {
    echo "test-package: $*" >&2
    exit 1
}

# The value of a variable that CPack was configured with.
cpackSetting() {
    sed -n "s/^set($2 \"\\(.*\\)\")\$/\\1/p" "$1/CPackConfig.cmake"
}

# Runs cpack in a build directory; the log stays beside the package.
runCpack() {
    local build=$1 generator=$2
    [ -f "$build/CPackConfig.cmake" ] || fail "$build is not a configured build directory"
    mkdir -p "$build/packages"
    (cd "$build" && cpack -G "$generator") >"$build/packages/cpack-$generator.log" 2>&1 ||
        { cat "$build/packages/cpack-$generator.log" >&2; fail "cpack -G $generator failed in $build"; }
}

expectSame() {
    local what=$1 expected=$2 actual=$3
    [ "$expected" = "$actual" ] && return 0
    diff <(printf '%s\n' "$expected") <(printf '%s\n' "$actual") >&2 || true
    fail "$what differs (expected first, then actual)"
}

# Runs PROGRAM ARGS... in DIR and checks its exit status, standard output (given with
# printf escapes) and that standard error stays empty.
expectRun() {
    local dir=$1 status=$2 stdout=$3
    shift 3
    local actual=0
    (cd "$dir" && "$@" >"$dir/.stdout" 2>"$dir/.stderr" </dev/null) || actual=$?
    [ "$actual" -eq "$status" ] || { cat "$dir/.stdout" "$dir/.stderr" >&2; fail "$* in $dir: exit status $actual, expected $status"; }
    cmp -s <(printf '%b' "$stdout") "$dir/.stdout" ||
        { od -c "$dir/.stdout" | head -20 >&2; fail "$* in $dir: unexpected standard output"; }
    [ ! -s "$dir/.stderr" ] || { cat "$dir/.stderr" >&2; fail "$* in $dir: wrote to standard error"; }
}

# Converts a copy of the bundled example with the given quillet and compares the result
# byte for byte; maps it with the given quillet-lcmap and checks the map's shape; has the
# given quillet-lsp answer initialize and shutdown, then exit with 0; shows the given
# yesbox's box and has it quit.
checkPrograms() {
    local quillet=$1 lcmap=$2 lsp=$3 yesbox=$4 work=$5
    rm -rf "$work" && mkdir -p "$work"
    cp "$root/examples/greeting.cpp" "$work/greeting.cpp"
    expectRun "$work" 0 '\n#1: greeting.cpp is converted.\n' "$quillet" greeting.cpp
    cmp "$root/examples/greeting.expected.c" "$work/greeting.c" ||
        fail "$quillet: greeting.c differs from examples/greeting.expected.c"
    expectRun "$work" 1 '\nmain(): no input files are specified.\n' "$quillet"

    expectRun "$work" 0 '\n#1: greeting.cpp is mapped.\n' "$lcmap" greeting.cpp
    # One map line per source line: its number, then one construct number per character.
    python3 - "$work/greeting.cpp" "$work/greeting_lc_map.txt" <<'EOF' || fail "$lcmap: the map of greeting.cpp is malformed"
import re, sys
text = open(sys.argv[1], "rb").read().decode("ascii")
lines = open(sys.argv[2], "rb").read().decode("ascii").split("\n")
source = text.split("\n")
assert len(lines) == len(source), (len(lines), len(source))
for number, (mapped, line) in enumerate(zip(lines, source), start=1):
    assert re.fullmatch(r"%d: ([0-4] ){%d}" % (number, len(line)), mapped), (number, mapped)
EOF

    python3 - "$lsp" <<'EOF' || fail "$lsp: no answers to initialize and shutdown, or no exit with 0"
import json, subprocess, sys
def frame(message):
    body = json.dumps(message).encode()
    return b"Content-Length: %d\r\n\r\n" % len(body) + body
talk = b"".join(frame(m) for m in [
    {"jsonrpc": "2.0", "id": 1, "method": "initialize", "params": {"capabilities": {}}},
    {"jsonrpc": "2.0", "method": "initialized", "params": {}},
    {"jsonrpc": "2.0", "id": 2, "method": "shutdown"},
    {"jsonrpc": "2.0", "method": "exit"}])
run = subprocess.run([sys.argv[1], "--stdio"], input=talk, capture_output=True, timeout=60)
answers, rest = [], run.stdout
while rest:
    header, _, rest = rest.partition(b"\r\n\r\n")
    length = int(header.split(b":")[1])
    answers.append(json.loads(rest[:length]))
    rest = rest[length:]
ids = [a.get("id") for a in answers if "id" in a]
assert run.returncode == 0 and ids == [1, 2], (run.returncode, answers)
assert answers[-1]["result"] is None and "capabilities" in answers[0]["result"], answers
EOF

    # Without a terminal the box goes to standard error. The quit signal is sent before
    # yesbox starts and held blocked, so it is queued when the program looks: the box
    # closes at once and the program ends, with no waiting on either side.
    local status=0
    (cd "$work" && LC_ALL=C setsid -w python3 -c 'import os, signal, sys
signal.pthread_sigmask(signal.SIG_BLOCK, {signal.SIGTERM})
os.kill(os.getpid(), signal.SIGTERM)
os.execvp(sys.argv[1], sys.argv[1:])' "$yesbox" </dev/null >"$work/.stdout" 2>"$work/.stderr") || status=$?
    [ "$status" -eq 0 ] || fail "$yesbox: exit status $status after the quit signal"
    [ ! -s "$work/.stdout" ] || fail "$yesbox: printed on standard output"
    if [ "$(grep -c '| *YES *|' "$work/.stderr")" -ne 2 ] || ! grep -qF '[ OK ]' "$work/.stderr"; then
        cat "$work/.stderr" >&2
        fail "$yesbox: no box with caption and text YES and an OK button"
    fi
}

# Every page renders without warnings, has a NAME line for its program, and shows every
# message that its programs print, as printed (checkManualMessages).
checkManPages() {
    local mandir=$1 page out
    for page in quillet quillet-lcmap quillet-lsp yesbox; do
        [ -f "$mandir/$page.1.gz" ] || fail "no manual page $mandir/$page.1.gz"
        out=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$mandir/$page.1.gz" 2>&1 >/dev/null) ||
            fail "$page.1: man failed: $out"
        [ -z "$out" ] || fail "$page.1: man reports: $out"
        out=$(lexgrog "$mandir/$page.1.gz") || fail "$page.1: lexgrog finds no NAME section"
        case $out in
        *": \"$page - "*) ;;
        *) fail "$page.1: lexgrog reads an unexpected NAME line: $out" ;;
        esac
    done
    checkManualMessages "$mandir" man
}

# The manual pages in MANDIR (FORM man: PAGE.1.gz; html: PAGE.html) show every message
# that their programs print, as printed.
checkManualMessages() {
    python3 - "$root" "$1" "$2" <<'EOF' || fail "the manual pages in $1 miss messages (listed above)"
import html, os, re, subprocess, sys

root, mandir, form = sys.argv[1], sys.argv[2], sys.argv[3]

def literals(path):
    """The string literals of a C++ source, adjacent ones joined, escapes decoded."""
    src, out, i, last_end = open(path).read(), [], 0, None
    while i < len(src):
        if src.startswith("//", i):
            i = src.find("\n", i)
            i = len(src) if i < 0 else i
        elif src.startswith("/*", i):
            i = src.index("*/", i + 2) + 2
        elif src[i] in "\"'":
            quote, j = src[i], i + 1
            while src[j] != quote:
                j += 2 if src[j] == "\\" else 1
            if quote == '"':
                body = src[i + 1:j].encode().decode("unicode_escape")
                if last_end is not None and src[last_end:i].strip() == "":
                    out[-1] += body
                else:
                    out.append(body)
                last_end = j + 1
            i = j + 1
        else:
            i += 1
    return out

def messages(*paths):
    found = []
    for path in paths:
        for text in literals(os.path.join(root, path)):
            text = text.strip("\n").split("\n")[0]
            if re.match(r"[a-z]\w*\(\): ", text) or re.search(
                    r"^Error while processing|^Buffer's cursor| is (converted|mapped)\.$", text):
                found.append(text)
    return found

def sources(folder, skip=()):
    return [os.path.join(folder, f) for f in sorted(os.listdir(os.path.join(root, folder)))
            if f.endswith((".cpp", ".h")) and f not in skip]

def rendered(page):
    if form == "html":
        text = open(os.path.join(mandir, page + ".html"), encoding="utf-8").read()
        text = html.unescape(re.sub(r"<[^>]*>", "", text))
        return re.sub(r"\s+", " ", text)
    env = dict(os.environ, LC_ALL="C.UTF-8", MANWIDTH="4000")
    text = subprocess.run(["man", "-l", os.path.join(mandir, page + ".1.gz")], env=env,
                          check=True, capture_output=True, text=True).stdout
    return re.sub(r"[ \t]+", " ", text)

loading = [m for m in messages("converter/source_file.cpp", "converter/rule_messages.h")
           if m.startswith("readSrcFile(")]
report = [m for m in messages("converter/abort_app.cpp") if not m.startswith("abortApp(")]
wanted = {
    "quillet": messages(*sources("converter"), *sources("lexer", ["construct_map.cpp"]),
                        *sources("rewrite")),
    "quillet-lcmap": messages("lexer/construct_map.cpp", "tools/lcmap_main.cpp") + loading + report,
}
missing = 0
for page, texts in wanted.items():
    shown = rendered(page)
    for text in texts:
        # A placeholder is shown as a word in italics.
        pattern = r"\S+?".join(re.escape(piece) for piece in re.split(r"%[dsc]", text))
        if not re.search(pattern, shown):
            print(f"{page} in {mandir} does not show: {text}", file=sys.stderr)
            missing += 1
sys.exit(1 if missing else 0)
EOF
}

checkDeb() {
    local version arch deb scratch members field
    version=$(cpackSetting "$release" CPACK_PACKAGE_VERSION)
    arch=$(dpkg --print-architecture)
    deb=$release/packages/quillet_${version}_${arch}.deb
    rm -f "$release"/packages/quillet_*.deb
    runCpack "$release" DEB
    [ -f "$deb" ] || fail "cpack wrote no $deb"
    echo "test-package: checking $deb"

    members=$(dpkg-deb -c "$deb" | awk '{ print $1, $2, $6 }' | sort -k3)
    expectSame "the member list of $deb" "$(sort -k3 <<'EOF'
drwxr-xr-x root/root ./usr/
drwxr-xr-x root/root ./usr/bin/
-rwxr-xr-x root/root ./usr/bin/quillet
-rwxr-xr-x root/root ./usr/bin/quillet-lcmap
-rwxr-xr-x root/root ./usr/bin/quillet-lsp
-rwxr-xr-x root/root ./usr/bin/yesbox
drwxr-xr-x root/root ./usr/share/
drwxr-xr-x root/root ./usr/share/man/
drwxr-xr-x root/root ./usr/share/man/man1/
-rw-r--r-- root/root ./usr/share/man/man1/quillet-lcmap.1.gz
-rw-r--r-- root/root ./usr/share/man/man1/quillet-lsp.1.gz
-rw-r--r-- root/root ./usr/share/man/man1/quillet.1.gz
-rw-r--r-- root/root ./usr/share/man/man1/yesbox.1.gz
EOF
)" "$members"
    expectSame "the control fields of $deb" "quillet
$version
$arch
devel" "$(dpkg-deb -f "$deb" Package Version Architecture Section | sed 's/^[^:]*: //')"
    for field in Maintainer Description; do
        [ -n "$(dpkg-deb -f "$deb" "$field")" ] || fail "$deb has no $field"
    done
    case $(dpkg-deb -f "$deb" Depends) in
    *libc6*) ;;
    *) fail "$deb does not depend on the C library: its dependencies were not generated" ;;
    esac

    scratch=$release/packages/check
    rm -rf "$scratch"
    mkdir -p "$scratch/root"
    dpkg -x "$deb" "$scratch/root"
    checkPrograms "$scratch/root/usr/bin/quillet" "$scratch/root/usr/bin/quillet-lcmap" \
        "$scratch/root/usr/bin/quillet-lsp" \
        "$scratch/root/usr/bin/yesbox" "$scratch/work"
    checkManPages "$scratch/root/usr/share/man/man1"

    if [ "$(id -u)" -eq 0 ] && command -v apt-get >/dev/null; then
        planRestore "$deb"
        [ -n "$skipApt" ] || checkAptInstall "$deb" "$scratch"
    else
        echo "test-package: not root with apt-get: the package is not installed on this machine"
    fi
}

installedFiles=(/usr/bin/quillet /usr/bin/quillet-lcmap /usr/bin/quillet-lsp /usr/bin/yesbox
                /usr/share/man/man1/quillet.1.gz /usr/share/man/man1/quillet-lcmap.1.gz
                /usr/share/man/man1/quillet-lsp.1.gz /usr/share/man/man1/yesbox.1.gz)

removeInstalled() {
    DEBIAN_FRONTEND=noninteractive apt-get remove -y -q -o DPkg::Lock::Timeout=120 quillet \
        </dev/null >"$1/apt-remove.log" 2>&1
}

# The quillet package installed before the test: its version, "quillet" when apt marked
# it automatic, the checksums of its files and the .deb that puts it back; all empty when
# there was none. skipApt is set when it cannot be put back.
earlierVersion=
earlierAuto=
earlierSums=
restoreDeb=
skipApt=
saved=$release/packages/earlier

# Installed, unchanged, and holding the same files at the same version as DEB.
installedIs() {
    local deb=$1
    [ "$(dpkg-query -W -f='${Version}' quillet)" = "$(dpkg-deb -f "$deb" Version)" ] &&
        cmp -s <(dpkg-query --control-show quillet md5sums) \
            <(dpkg-deb --ctrl-tarfile "$deb" | tar -xO ./md5sums) &&
        [ -z "$(dpkg --verify quillet 2>&1)" ]
}

# The checksums of the files that the installed quillet package holds, as they are now.
installedSums() {
    local file
    while IFS= read -r file; do
        [ ! -f "$file" ] || [ -L "$file" ] || md5sum "$file"
    done < <(dpkg-query -L quillet | sort)
}

# Notes the quillet package installed now and how to put it back after the test; when it
# cannot be put back, says so and sets skipApt.
planRestore() {
    local deb=$1 status kept
    if kept=$(compgen -G "$saved/*.deb"); then
        fail "$kept is the quillet package installed before an earlier run, which could not put it back: install it (apt-get install $kept) or delete $saved"
    fi
    status=$(dpkg-query -W -f='${db:Status-Abbrev}' quillet 2>/dev/null) || status=
    case $status in
    '' | 'un ' | 'pn ') return 0 ;;
    'ii ') ;;
    *)
        echo "test-package: quillet is in dpkg state '$status' (held or not fully installed), which cannot be put back: not installing $deb with apt-get"
        skipApt=1
        return
        ;;
    esac
    earlierVersion=$(dpkg-query -W -f='${Version}' quillet)
    earlierAuto=$(apt-mark showauto quillet)
    earlierSums=$(installedSums)
    if installedIs "$deb"; then
        restoreDeb=$deb
        echo "test-package: quillet $earlierVersion, the same package as $deb, is installed: it is reinstalled after the test"
    elif command -v dpkg-repack >/dev/null; then
        rm -rf "$saved" && mkdir -p "$saved"
        (cd "$saved" && dpkg-repack quillet) >"$release/packages/dpkg-repack.log" 2>&1 ||
            { cat "$release/packages/dpkg-repack.log" >&2; rm -rf "$saved"; fail "dpkg-repack quillet failed"; }
        restoreDeb=$(compgen -G "$saved/quillet_*.deb") ||
            { cat "$release/packages/dpkg-repack.log" >&2; rm -rf "$saved"; fail "dpkg-repack wrote no quillet_*.deb"; }
        echo "test-package: quillet $earlierVersion is installed: kept as $restoreDeb, installed again after the test"
    else
        echo "test-package: quillet $earlierVersion, another package than $deb, is installed and dpkg-repack is missing to keep it: not installing $deb with apt-get"
        skipApt=1
    fi
}

# Installs the package noted by planRestore again, as it was, and checks it.
restoreEarlier() {
    local scratch=$1
    DEBIAN_FRONTEND=noninteractive apt-get install -y -q --reinstall --allow-downgrades \
        -o DPkg::Lock::Timeout=120 "$restoreDeb" </dev/null >"$scratch/apt-restore.log" 2>&1 &&
        { [ -z "$earlierAuto" ] || apt-mark auto quillet >/dev/null; } &&
        [ "$(dpkg-query -W -f='${db:Status-Abbrev}${Version}' quillet)" = "ii $earlierVersion" ] &&
        [ "$(apt-mark showauto quillet)" = "$earlierAuto" ] &&
        [ "$(installedSums)" = "$earlierSums" ] || return 1
    [[ $restoreDeb != "$saved"/* ]] || rm -rf "$saved"
}

# Leaves the machine with the quillet package it had before the test, if any.
putBack() {
    local scratch=$1
    if [ -z "$restoreDeb" ]; then
        removeInstalled "$scratch"
    elif restoreEarlier "$scratch"; then
        echo "test-package: quillet $earlierVersion is installed again"
    else
        cat "$scratch/apt-restore.log" >&2 2>/dev/null || true
        echo "test-package: could not install quillet $earlierVersion again from $restoreDeb" >&2
        return 1
    fi
}

checkAptInstall() {
    local deb=$1 scratch=$2 page out file
    echo "test-package: installing $deb with apt-get"
    # shellcheck disable=SC2064 # the scratch folder is fixed now
    trap "putBack '$scratch' || true" EXIT
    DEBIAN_FRONTEND=noninteractive apt-get install -y -q --reinstall --allow-downgrades \
        -o DPkg::Lock::Timeout=120 "$deb" </dev/null >"$scratch/apt-install.log" 2>&1 ||
        { cat "$scratch/apt-install.log" >&2; fail "apt-get install $deb failed"; }
    for file in "${installedFiles[@]}"; do
        [ -f "$file" ] || fail "apt-get install left no $file"
    done
    [ "$(command -v quillet)" = /usr/bin/quillet ] || fail "quillet on PATH is $(command -v quillet)"
    checkPrograms quillet quillet-lcmap quillet-lsp yesbox "$scratch/work-installed"
    for page in quillet quillet-lcmap quillet-lsp yesbox; do
        out=$(MANWIDTH=80 man -P cat "$page" 2>&1) || fail "man $page failed: $out"
        case $out in
        *NAME*"$page - "*) ;;
        *) fail "man -P cat $page does not show its page: $out" ;;
        esac
    done

    removeInstalled "$scratch" ||
        { cat "$scratch/apt-remove.log" >&2; fail "apt-get remove quillet failed"; }
    for file in "${installedFiles[@]}"; do
        [ ! -e "$file" ] || fail "apt-get remove left $file behind"
    done
    ! dpkg-query -W -f='${Status}\n' quillet 2>/dev/null | grep -q ' installed$' ||
        fail "dpkg still lists quillet as installed"
    trap - EXIT
    [ -z "$restoreDeb" ] || putBack "$scratch" || fail "the quillet package installed before the test is not back"
}

checkZip() {
    local version zip top file scratch
    version=$(cpackSetting "$windows" CPACK_PACKAGE_VERSION)
    top=quillet-$version-win64
    zip=$windows/packages/$top.zip
    rm -f "$windows"/packages/quillet-*.zip
    runCpack "$windows" ZIP
    [ -f "$zip" ] || fail "cpack wrote no $zip"
    echo "test-package: checking $zip"
    expectSame "the member list of $zip" "$top/CHANGELOG.html
$top/README.html
$top/bin/
$top/bin/quillet-lcmap.exe
$top/bin/quillet-lsp.exe
$top/bin/quillet.exe
$top/bin/yesbox.exe
$top/docs/
$top/docs/benchmarks.html
$top/docs/quillet-lcmap.html
$top/docs/quillet-lsp.html
$top/docs/quillet.html
$top/docs/yesbox.html
$top/docs/yesbox.png" "$(python3 -c 'import sys, zipfile; print(*zipfile.ZipFile(sys.argv[1]).namelist(), sep="\n")' "$zip" | sort)"

    scratch=$windows/packages/check
    rm -rf "$scratch"
    python3 -m zipfile -e "$zip" "$scratch"
    # The console tools and the windowed program, each needing no DLL beyond the system's.
    for file in quillet quillet-lcmap quillet-lsp yesbox; do
        local subsystem=console allowed='kernel32.dll msvcrt.dll'
        [ "$file" = yesbox ] && subsystem=GUI allowed='kernel32.dll msvcrt.dll user32.dll'
        case $(file -b "$scratch/$top/bin/$file.exe") in
        "PE32+ executable ($subsystem) x86-64"*) ;;
        *) fail "$file.exe is not a 64-bit $subsystem program: $(file -b "$scratch/$top/bin/$file.exe")" ;;
        esac
        local headers dlls
        headers=$(x86_64-w64-mingw32-objdump -p "$scratch/$top/bin/$file.exe" 2>&1) ||
            fail "objdump cannot read $file.exe: $headers"
        dlls=$(awk '/DLL Name:/ { print tolower($3) }' <<<"$headers")
        [ -n "$dlls" ] || fail "objdump lists no DLL that $file.exe needs"
        for dll in $dlls; do
            [[ " $allowed " == *" $dll "* ]] || fail "$file.exe needs $dll, which Windows does not bring"
        done
        # The version resource (its strings are UTF-16), and the manifest of the console tools.
        strings -el "$scratch/$top/bin/$file.exe" | grep -qx "$file.exe" ||
            fail "$file.exe has no version resource naming it"
        [ "$(strings -el "$scratch/$top/bin/$file.exe" | grep -A1 -x ProductVersion | tail -n1)" = "$version" ] ||
            fail "$file.exe has no version resource of version $version"
        local manifests=1
        [ "$file" = yesbox ] && manifests=0
        [ "$(grep -c 'level="asInvoker"' "$scratch/$top/bin/$file.exe")" -eq "$manifests" ] ||
            fail "$file.exe: expected $manifests manifest asking to run as the invoker"
    done
    checkManualMessages "$scratch/$top/docs" html
    for file in README CHANGELOG; do
        grep -q '<h1[ >]' "$scratch/$top/$file.html" || fail "$file.html in $zip has no heading"
    done
}

checkDeb
[ -z "$windows" ] || checkZip
echo "test-package: all package checks passed"
