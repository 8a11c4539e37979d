#!/usr/bin/env python3
"""Follows every link of the HTML pages in the Windows zip: an in-page link must land on an id
of its page, a link to another file of the zip on that file (and on an id of it, when it names
one). Links that leave the zip (http, https, mailto) are not followed: there is no network here.

    zip_links.py ZIP
"""
import html.parser
import posixpath
import sys
import urllib.parse
import zipfile


class Page(html.parser.HTMLParser):
    def __init__(self):
        super().__init__()
        self.ids = set()
        self.links = []

    def handle_starttag(self, tag, attrs):
        for name, value in attrs:
            if name in ("id", "name") and value:
                self.ids.add(value)
            if name in ("href", "src") and value is not None:
                self.links.append(value)


def main():
    dead = []
    with zipfile.ZipFile(sys.argv[1]) as archive:
        names = set(archive.namelist())
        pages = {}
        for name in names:
            if name.endswith(".html"):
                page = Page()
                page.feed(archive.read(name).decode("utf-8"))
                pages[name] = page
        if not pages:
            sys.exit("zip_links: no HTML page in the zip")
        for name, page in sorted(pages.items()):
            for link in page.links:
                parts = urllib.parse.urlsplit(link)
                if parts.scheme in ("http", "https", "mailto"):
                    continue
                target = name
                if parts.path:
                    target = posixpath.normpath(
                        posixpath.join(posixpath.dirname(name), urllib.parse.unquote(parts.path)))
                if parts.scheme or target not in names:
                    dead.append(f"{name}: {link} (no such file in the zip)")
                elif parts.fragment and (target not in pages or
                                         urllib.parse.unquote(parts.fragment) not in pages[target].ids):
                    dead.append(f"{name}: {link} (no such id)")
    if dead:
        print("zip_links: dead links:\n  " + "\n  ".join(dead), file=sys.stderr)
        sys.exit(1)
    print(f"zip_links: every link of {len(pages)} pages lands")


main()
