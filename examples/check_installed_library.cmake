# Installs the build into a scratch prefix and builds the example program
# against that installation only, as a program of someone else's would be:
# once with pkg-config (korvane.pc) and once with find_package(Korvane). Each
# program then prints the sample template to a file, which must hold a ZPL
# job. The installed libraries must carry their sonames and find each other,
# and the installed print client must find them.
# Arguments: BUILD (the build folder), WORK (a scratch folder), SOURCE (the
# examples folder), TEMPLATE, CXX (the compiler), GENERATOR, FLAGS (the
# build's sanitizer options, which programs on its libraries need too),
# VERSION and MAJOR (the project's version and its major number), HEADLESS
# and FIRST_DIALOG (the test programs that load the library and check which
# modules it maps when), FIXTURES (the tests' fixtures folder) and WORKBOOK
# (an .xlsx file with a header row).
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
set(prefix ${WORK}/prefix)

# Runs a command; stops the check with its output when it fails.
function(run what)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${what} failed (${rc}):\n${out}${err}")
  endif()
  set(run_output "${out}" PARENT_SCOPE)
endfunction()

# Prints the sample template with a program and checks the ZPL job it wrote.
function(check_prints program name)
  set(ENV{MIROVAD_HOME} ${WORK}/home-${name})
  set(job ${WORK}/${name}.zpl)
  run("${name} printing the sample" ${program} ${TEMPLATE} 3 --output ${job} Product=INSTALLED-1)
  file(READ ${job} text)
  string(STRIP "${text}" text)
  if(NOT text MATCHES "^\\^XA.*\\^XZ$")
    message(FATAL_ERROR "${name} wrote no ZPL job (^XA ... ^XZ):\n${text}")
  endif()
endfunction()

run("cmake --install" ${CMAKE_COMMAND} --install ${BUILD} --prefix ${prefix})

# The files and names a program and its packager rely on.
file(GLOB pc_files ${prefix}/*/pkgconfig/korvane.pc ${prefix}/*/*/pkgconfig/korvane.pc)
list(LENGTH pc_files found)
if(NOT found EQUAL 1)
  message(FATAL_ERROR "no single korvane.pc in the installation: ${pc_files}")
endif()
get_filename_component(pkgconfig_dir ${pc_files} DIRECTORY)
get_filename_component(libdir ${pkgconfig_dir} DIRECTORY)
foreach(file
    ${prefix}/include/korvane.h
    ${libdir}/libKorvane.so
    ${libdir}/libKorvane.so.${MAJOR}
    ${libdir}/libKorvane.so.${VERSION}
    ${libdir}/libmirovad-platform.so.${MAJOR}
    ${libdir}/libmirovad-platform.so.${VERSION}
    ${libdir}/libmirovad-graphicsmagick.so
    ${libdir}/libkorvane-dialogs.so
    ${libdir}/libkorvane-sqlite.so
    ${libdir}/libkorvane-web.so
    ${libdir}/libkorvane-odbc.so
    ${libdir}/libkorvane-workbooks.so
    ${libdir}/cmake/Korvane/KorvaneConfig.cmake
    ${libdir}/cmake/Korvane/KorvaneConfigVersion.cmake
    ${prefix}/share/mirovad/resources/fonts/mirovad-fonts.conf)
  if(NOT EXISTS ${file})
    message(FATAL_ERROR "the installation lacks ${file}")
  endif()
endforeach()
run("readelf" readelf -d ${libdir}/libKorvane.so.${VERSION})
if(NOT run_output MATCHES "SONAME\\) +Library soname: \\[libKorvane\\.so\\.${MAJOR}\\]")
  message(FATAL_ERROR "libKorvane.so has no soname libKorvane.so.${MAJOR}:\n${run_output}")
endif()
if(NOT run_output MATCHES "RUNPATH\\) +Library runpath: \\[\\$ORIGIN\\]")
  message(FATAL_ERROR "libKorvane.so does not look for its libraries beside itself alone:\n${run_output}")
endif()
if(NOT run_output MATCHES "NEEDED\\) +Shared library: \\[libmirovad-platform\\.so\\.${MAJOR}\\]")
  message(FATAL_ERROR "libKorvane.so does not name the versioned platform library:\n${run_output}")
endif()

# The print client finds the installed libraries from where it lies, and
# every library it needs is found.
if(NOT EXISTS ${prefix}/bin/TamrixPrint)
  message(FATAL_ERROR "the installation lacks the print client ${prefix}/bin/TamrixPrint")
endif()
run("ldd" ldd ${prefix}/bin/TamrixPrint)
if(run_output MATCHES "not found")
  message(FATAL_ERROR "the installed print client misses libraries:\n${run_output}")
endif()
string(REGEX REPLACE "([.+])" "\\\\\\1" prefix_pattern "${prefix}")
foreach(library libKorvane.so.${MAJOR} libmirovad-platform.so.${MAJOR})
  string(REPLACE "." "\\." library_pattern "${library}")
  if(NOT run_output MATCHES "${library_pattern} => ${prefix_pattern}/[^ \t\n]*/${library_pattern} ")
    message(FATAL_ERROR "the installed print client does not load the installed ${library}:\n${run_output}")
  endif()
endforeach()

# The header stands alone: no header of the source tree is needed.
set(ENV{PKG_CONFIG_PATH} ${pkgconfig_dir})
run("pkg-config" pkg-config --cflags --libs korvane)
string(STRIP "${run_output}" pkg_flags)
separate_arguments(pkg_flags UNIX_COMMAND "${pkg_flags}")
separate_arguments(extra_flags UNIX_COMMAND "${FLAGS}")
run("compiling against the installation" ${CXX} -std=c++20 ${extra_flags} ${SOURCE}/print_labels.cpp
    ${pkg_flags} -Wl,-rpath,${libdir} -o ${WORK}/print_labels)
check_prints(${WORK}/print_labels pkg-config)

run("configuring the CMake consumer" ${CMAKE_COMMAND} -S ${SOURCE}/consumer -B ${WORK}/consumer -G ${GENERATOR}
    -DCMAKE_CXX_COMPILER=${CXX} -DCMAKE_PREFIX_PATH=${prefix} "-DCMAKE_CXX_FLAGS=${FLAGS}")
run("building the CMake consumer" ${CMAKE_COMMAND} --build ${WORK}/consumer)
check_prints(${WORK}/consumer/print_labels find_package)

# The installed library finds its modules beside itself: the decoder when a
# picture needs it, the workbook, ODBC, web and SQLite modules with their
# features, the dialogs on the first dialog.
set(ENV{MIROVAD_HOME} ${WORK}/home-modules)
file(MAKE_DIRECTORY ${WORK}/home-modules)
run("the installed library using its modules" ${HEADLESS} ${libdir}/libKorvane.so
    ${FIXTURES}/templates/golden_static.mvdx ${FIXTURES}/templates/golden_picture.mvdx
    ${FIXTURES}/images/mark.png ${FIXTURES}/templates/bound_records.mvdx ${WORKBOOK})
set(ENV{QT_QPA_PLATFORM} offscreen)
run("the installed library showing a dialog" ${FIRST_DIALOG} ${libdir}/libKorvane.so
    ${FIXTURES}/templates/golden_static.mvdx)
file(REMOVE_RECURSE ${WORK})
