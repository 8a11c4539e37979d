# Renders a Markdown file as a standalone HTML page whose headings carry the ids GitHub gives
# them, so that in-page links work; with MANUALS (a comma-separated list), it links those HTML
# manuals under its title:
#   cmake -DCMARK=... -DPYTHON=... -DINPUT=... -DOUTPUT=... -DTITLE=... [-DMANUALS=...]
#         -P render_markdown.cmake
execute_process(COMMAND ${CMARK} --extension table --extension autolink --to html ${INPUT}
                OUTPUT_VARIABLE body RESULT_VARIABLE failed)
if(failed)
    message(FATAL_ERROR "cmark-gfm could not render ${INPUT}")
endif()
file(WRITE ${OUTPUT} "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
                     "<title>${TITLE}</title>\n</head>\n<body>\n${body}</body>\n</html>\n")
set(links ${CMAKE_CURRENT_LIST_DIR}/html_links.py)
execute_process(COMMAND ${PYTHON} ${links} headings ${OUTPUT} RESULT_VARIABLE failed)
if(NOT failed AND MANUALS)
    execute_process(COMMAND ${PYTHON} ${links} manuals ${OUTPUT} ${MANUALS} RESULT_VARIABLE failed)
endif()
if(failed)
    message(FATAL_ERROR "the links of ${OUTPUT} could not be made")
endif()
