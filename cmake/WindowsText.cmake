# Text files for the W32 zip, made on the build machine:
#   cmake -DMODE=manpage -DRENDERER=groff|mandoc -DIN=hatchlet.1 -DOUT=hatchlet.txt -P WindowsText.cmake
#   cmake -DMODE=crlf -DIN=file -DOUT=file -P WindowsText.cmake
# Both write CR LF line ends, which every Windows editor shows as lines.
if(MODE STREQUAL "manpage")
  get_filename_component(renderer_name "${RENDERER}" NAME)
  if(renderer_name MATCHES "mandoc")
    set(render_args -T ascii)
  else()
    # -P-c: overstrike for bold and underline, removed below, rather than terminal escapes.
    set(render_args -man -Tascii -P-c)
  endif()
  execute_process(COMMAND "${RENDERER}" ${render_args} "${IN}"
                  OUTPUT_VARIABLE text RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "${RENDERER} failed on ${IN}: ${result}")
  endif()
  # Overstrike is "X BACKSPACE X" for bold and "_ BACKSPACE X" for underline: keep the last one.
  string(ASCII 8 backspace)
  string(REGEX REPLACE "[^\n]${backspace}" "" text "${text}")
elseif(MODE STREQUAL "crlf")
  file(READ "${IN}" text)
else()
  message(FATAL_ERROR "MODE must be manpage or crlf")
endif()
string(REPLACE "\r\n" "\n" text "${text}")
string(REPLACE "\n" "\r\n" text "${text}")
file(WRITE "${OUT}" "${text}")
