# Renders a Markdown file as a standalone HTML page:
#   cmake -DCMARK=... -DINPUT=... -DOUTPUT=... -DTITLE=... -P render_markdown.cmake
execute_process(COMMAND ${CMARK} --extension table --extension autolink --to html ${INPUT}
                OUTPUT_VARIABLE body RESULT_VARIABLE failed)
if(failed)
    message(FATAL_ERROR "cmark-gfm could not render ${INPUT}")
endif()
file(WRITE ${OUTPUT} "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
                     "<title>${TITLE}</title>\n</head>\n<body>\n${body}</body>\n</html>\n")
