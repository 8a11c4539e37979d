#!/usr/bin/env python3
"""Makes the links of a rendered HTML page work in the zip:

    html_links.py headings FILE   gives every heading the id GitHub gives it, so that the
                                  README's in-page links land, and points links to Markdown
                                  files at the pages rendered from them
    html_links.py manuals FILE    adds a line that links the HTML manuals after the title
    html_links.py see-also FILE   turns a manual's mentions of the other manuals, <b>NAME</b>(1),
                                  into links to their pages

The file is rewritten in place.
"""
import html
import re
import sys

MANUALS = ["quillet", "quillet-lcmap", "quillet-lsp", "yesbox"]
HEADING = re.compile(r"<h([1-6])>(.*?)</h\1>", re.S)


def slug(inner):
    """GitHub's rule: the text in lower case, punctuation but - and _ dropped, spaces as -."""
    text = html.unescape(re.sub(r"<[^>]*>", "", inner)).lower()
    return re.sub(r"[^\w\- ]", "", text).replace(" ", "-")


def link_rendered(page):
    """A relative link to a Markdown file of the repository goes to the page rendered from it."""
    return re.sub(r'href="((?![a-z]+:)[^"#]*)\.md(#[^"]*)?"', r'href="\1.html\2"', page)


def add_heading_ids(page):
    seen = {}

    def with_id(found):
        base = slug(found[2])
        count = seen.get(base, 0)
        seen[base] = count + 1
        name = base if count == 0 else f"{base}-{count}"
        return f'<h{found[1]} id="{name}">{found[2]}</h{found[1]}>'

    return HEADING.sub(with_id, page)


def add_manual_links(page, present):
    links = ", ".join(f'<a href="docs/{name}.html">{name}(1)</a>' for name in present)
    line = f"<p>The manuals: {links}.</p>\n"
    end = page.index("</h1>") + len("</h1>\n")
    return page[:end] + line + page[end:]


def link_see_also(page):
    names = "|".join(re.escape(name) for name in MANUALS)
    return re.sub(rf"<b>({names})</b>\(1\)", r'<a href="\1.html"><b>\1</b>(1)</a>', page)


def main():
    action, path = sys.argv[1], sys.argv[2]
    with open(path, encoding="utf-8") as f:
        page = f.read()
    if action == "headings":
        page = link_rendered(add_heading_ids(page))
    elif action == "manuals":
        page = add_manual_links(page, sys.argv[3].split(","))
    elif action == "see-also":
        page = link_see_also(page)
    else:
        sys.exit(f"html_links: unknown action {action!r}")
    with open(path, "w", encoding="utf-8") as f:
        f.write(page)


main()
