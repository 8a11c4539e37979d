# Manual pages and packages: a Debian package from a native build, a zip from the Windows
# cross build. `cpack` in a build directory writes the package to <build>/packages.

set(QUILLET_RELEASE_DATE 2027-01-04)

# Manual pages: on Linux installed compressed, as Debian expects them; on Windows rendered
# to HTML, beside the README and the changelog, in the zip's docs folder.
if(WIN32)
    find_program(MANDOC_PROGRAM mandoc REQUIRED)
    find_program(CMARK_PROGRAM cmark-gfm REQUIRED)
    find_package(Python3 3.11 REQUIRED COMPONENTS Interpreter)
    set(html_links ${PROJECT_SOURCE_DIR}/cmake/html_links.py)
    set(manual_pages quillet quillet-lcmap quillet-lsp yesbox)
    string(REPLACE ";" "," manual_list "${manual_pages}")
    set(html_docs)
    set(rendered_docs)
    foreach(page ${manual_pages})
        set(page_in ${CMAKE_BINARY_DIR}/man/${page}.1)
        configure_file(${PROJECT_SOURCE_DIR}/man/${page}.1.in ${page_in} @ONLY)
        add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/docs/${page}.html
                           COMMAND ${MANDOC_PROGRAM} -T html -W warning,stop ${page_in}
                                   > ${CMAKE_BINARY_DIR}/docs/${page}.html
                           COMMAND ${Python3_EXECUTABLE} ${html_links} see-also
                                   ${CMAKE_BINARY_DIR}/docs/${page}.html
                           DEPENDS ${page_in} ${html_links}
                           COMMENT "Rendering manual page ${page}.1 to HTML")
        list(APPEND html_docs ${CMAKE_BINARY_DIR}/docs/${page}.html)
    endforeach()
    foreach(doc README CHANGELOG docs/benchmarks)
        get_filename_component(doc_name ${doc} NAME)
        add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/docs/${doc_name}.html
                           COMMAND ${CMAKE_COMMAND} -DCMARK=${CMARK_PROGRAM}
                                   -DPYTHON=${Python3_EXECUTABLE}
                                   -DMANUALS=$<$<STREQUAL:${doc},README>:${manual_list}>
                                   -DINPUT=${PROJECT_SOURCE_DIR}/${doc}.md
                                   -DOUTPUT=${CMAKE_BINARY_DIR}/docs/${doc_name}.html
                                   "-DTITLE=quillet: ${doc_name}"
                                   -P ${PROJECT_SOURCE_DIR}/cmake/render_markdown.cmake
                           DEPENDS ${PROJECT_SOURCE_DIR}/${doc}.md
                                   ${PROJECT_SOURCE_DIR}/cmake/render_markdown.cmake
                                   ${html_links}
                           COMMENT "Rendering ${doc}.md to HTML")
        list(APPEND rendered_docs ${CMAKE_BINARY_DIR}/docs/${doc_name}.html)
    endforeach()
    file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/docs)
    add_custom_target(html_docs ALL DEPENDS ${html_docs} ${rendered_docs})
    install(FILES ${CMAKE_BINARY_DIR}/docs/README.html ${CMAKE_BINARY_DIR}/docs/CHANGELOG.html
            DESTINATION .)
    install(FILES ${html_docs} ${CMAKE_BINARY_DIR}/docs/benchmarks.html
                  ${PROJECT_SOURCE_DIR}/docs/yesbox.png DESTINATION docs)
else()
    find_program(GZIP_PROGRAM gzip REQUIRED)
    set(man_pages_gz)
    foreach(page quillet quillet-lcmap quillet-lsp yesbox)
        set(page_out ${CMAKE_BINARY_DIR}/man/${page}.1)
        configure_file(${PROJECT_SOURCE_DIR}/man/${page}.1.in ${page_out} @ONLY)
        add_custom_command(OUTPUT ${page_out}.gz
                           COMMAND ${GZIP_PROGRAM} -9 -n -k -f ${page_out}
                           DEPENDS ${page_out}
                           COMMENT "Compressing manual page ${page}.1"
                           VERBATIM)
        list(APPEND man_pages_gz ${page_out}.gz)
    endforeach()
    add_custom_target(man_pages ALL DEPENDS ${man_pages_gz})
    install(FILES ${man_pages_gz} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endif()

set(CPACK_PACKAGE_NAME quillet)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The quillet developers")
set(CPACK_PACKAGE_CONTACT "The quillet developers <quillet-dev@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "checks C sources and converts their comments and literals")
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/packages)
set(CPACK_STRIP_FILES ON)
set(CPACK_VERBATIM_VARIABLES ON)

if(WIN32)
    set(CPACK_GENERATOR ZIP)
    set(CPACK_SYSTEM_NAME win64)
else()
    set(CPACK_GENERATOR DEB)
    set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
    set(CPACK_DEBIAN_PACKAGE_SECTION devel)
    set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
    set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
    set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
    # CPack puts the summary above it as the synopsis line.
    set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
        "quillet holds C source files against fixed rules on their characters, blanks
and quoted literals, then rewrites each file that keeps them: line comments
become block comments and literals are wrapped in the _T() text macro. The
result goes to a file named after the source, ending in .c.
.
quillet-lsp is its language server: every problem live in the editor, with a
quick fix for each that quillet mends. quillet-lcmap writes the construct map
of a source file (code, comment or literal, for every character), and yesbox
shows a box that says YES.")
endif()

include(CPack)
