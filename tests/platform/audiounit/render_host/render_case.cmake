# One command-line case of the render host, run by CTest as
#   cmake -D NAME=value ... -P render_case.cmake
#
# Packs SCRIPT into a bundle around a link to MODULE (a component module)
# with the packer, renders a generated input through it and checks the
# result. Everything lives in WORK: the bundle, the per-user folders (HOME)
# and the temporary folder.
#
#   RENDER, PACKER, WAV_TOOL  the programs
#   MODULE, SCRIPT, WORK      as above
#   CASE                      gain | transpose | transport | initialize_fails |
#                             corrupted_project | tampered_script | fifo_project |
#                             workgroup | looping_thread | looping_initialize |
#                             looping_parameter | switch_order | editor |
#                             editor_default | broken_skin | skin_pages_swap |
#                             skin_includes_itself | skin_huge_translucent |
#                             compile_fails | editor_missing_folder |
#                             module_paths | nine_channels | failed_repack |
#                             two_at_once
#   BAD_SCRIPT                two_at_once: a script that does not compile
#   SKINS, PROJECT            editor cases: the skins and project document
#                             packed (broken_skin: PROJECT only)
#   REFERENCE, REFERENCE_DEFAULT
#                             the pictures the editor must give with the gain
#                             at one half and at the script's default
cmake_minimum_required(VERSION 3.25)

foreach(variable RENDER PACKER WAV_TOOL MODULE SCRIPT WORK CASE)
  if(NOT DEFINED ${variable})
    message(FATAL_ERROR "render_case.cmake needs ${variable}")
  endif()
endforeach()

file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}/home" "${WORK}/tmp" "${WORK}/Case.component/Contents/MacOS")
set(ENV{HOME} "${WORK}/home")
set(ENV{TMPDIR} "${WORK}/tmp")
set(module "${WORK}/Case.component/Contents/MacOS/Case")
# A hard link: the packer only reads the module, and a copy per case costs
# hundreds of megabytes in a sanitizer build.
file(CREATE_LINK "${MODULE}" "${module}" COPY_ON_ERROR)

function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
  set(result "${result}" PARENT_SCOPE)
  set(out "${out}" PARENT_SCOPE)
  set(err "${err}" PARENT_SCOPE)
endfunction()

function(expect_contains text what)
  string(FIND "${text}" "${what}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "Expected \"${what}\" in:\n${text}")
  endif()
endfunction()

set(skins)
if(CASE MATCHES "^(editor|compile_fails)")
  set(skins --skins "${SKINS}" --project "${PROJECT}")
elseif(CASE STREQUAL "broken_skin")
  file(WRITE "${WORK}/skins/default.xml" "<SKIN width=\"10\"><COLUMN></SKIN>")
  set(skins --skins "${WORK}/skins" --project "${PROJECT}")
elseif(CASE STREQUAL "skin_pages_swap")
  # Two sub-skin pages, each of which names the other as its element's
  # source while it loads.
  file(WRITE "${WORK}/skins/default.xml"
    "<SKIN width=\"240\" height=\"120\"><OUIML_WIDGET id=\"s\" src=\"a.xml\" width=\"200\" height=\"100\"/></SKIN>")
  foreach(page a b)
    set(other b)
    if(page STREQUAL "b")
      set(other a)
    endif()
    file(WRITE "${WORK}/skins/${page}.xml" "<SKIN width=\"200\" height=\"100\"><STRING id=\"next\" default=\"${other}.xml\"/>"
      "<STRING_LINK from=\"next\" to=\"s.src\"/><TEXT value=\"${page}\"/></SKIN>")
  endforeach()
  set(skins --skins "${WORK}/skins" --project "${PROJECT}")
elseif(CASE STREQUAL "skin_includes_itself")
  # The skin shows itself from a file it includes, twice.
  file(WRITE "${WORK}/skins/default.xml" "<SKIN width=\"240\" height=\"120\"><INCLUDE file=\"pages.xml\"/></SKIN>")
  file(WRITE "${WORK}/skins/pages.xml" "<ROW><OUIML_WIDGET src=\"default.xml\" width=\"100\" height=\"100\"/>"
    "<OUIML_WIDGET src=\"default.xml\" width=\"100\" height=\"100\"/></ROW>")
  set(skins --skins "${WORK}/skins" --project "${PROJECT}")
elseif(CASE STREQUAL "skin_huge_translucent")
  file(WRITE "${WORK}/skins/default.xml" "<SKIN width=\"240\" height=\"120\">"
    "<WIDGET width=\"20000\" height=\"20000\" opacity=\"0.5\" background_color=\"#4080C0\"><TEXT value=\"x\"/></WIDGET></SKIN>")
  set(skins --skins "${WORK}/skins" --project "${PROJECT}")
endif()
run("${PACKER}" --module "${module}" --script "${SCRIPT}" ${skins})
if(NOT result EQUAL 0)
  message(FATAL_ERROR "Packing failed:\n${out}${err}")
endif()

set(data "${WORK}/Case.component/Contents/Resources/Case data/Resources")
if(CASE STREQUAL "corrupted_project")
  file(WRITE "${data}/plugin.dat" "not a project")
elseif(CASE STREQUAL "fifo_project")
  # A FIFO would block the module's load, and the host with it.
  file(REMOVE "${data}/plugin.dat")
  execute_process(COMMAND mkfifo "${data}/plugin.dat" RESULT_VARIABLE made)
  if(NOT made EQUAL 0)
    message(FATAL_ERROR "mkfifo failed.")
  endif()
elseif(CASE STREQUAL "tampered_script")
  # The project is bound to the script it was packed with.
  file(GLOB packed "${data}/dsp-scripts/default.*")
  file(APPEND "${packed}" "\n// changed after packing\n")
endif()

# Half a second of a constant 0.5 in two channels: rounded samples compare
# exactly.
set(input "${WORK}/in.wav")
set(output "${WORK}/out.wav")
run("${WAV_TOOL}" tone "${input}" 44100 2 22050 0 0.5)
set(render "${RENDER}" "${WORK}/Case.component" "${input}" "${output}" --block 512 --tail-limit 0)
# The cases that show the log is found without being asked for leave this
# out.
if(NOT CASE MATCHES "^(looping_initialize|compile_fails)$")
  list(APPEND render --script-logs "${WORK}/home/Documents")
endif()

if(CASE STREQUAL "failed_repack")
  # Re-packs that fail leave the package playing as it did, and a module path
  # that names no module packs nothing.
  run(${render} --param 8=0.5)
  file(RENAME "${output}" "${WORK}/before.wav")
  file(READ "${SCRIPT}" source)
  file(WRITE "${WORK}/changed.cxx" "${source}\n// changed\n")
  foreach(arguments "--skins;${WORK}/missing" "--encipher-script")
    run("${PACKER}" --module "${module}" --script "${WORK}/changed.cxx" ${arguments})
    if(result EQUAL 0)
      message(FATAL_ERROR "A re-pack with ${arguments} succeeded.")
    endif()
  endforeach()
  file(WRITE "${WORK}/Text.component/Contents/MacOS/Text" "not a module")
  foreach(other Nope Text)
    run("${PACKER}" --module "${WORK}/${other}.component/Contents/MacOS/${other}" --script "${SCRIPT}")
    if(result EQUAL 0 OR EXISTS "${WORK}/${other}.component/Contents/Resources")
      message(FATAL_ERROR "The module ${other} was packed.")
    endif()
  endforeach()
endif()

if(CASE MATCHES "^(gain|workgroup|looping_parameter|failed_repack)$")
  # Parameter 8: after the bypass and the filter's seven own parameters.
  run(${render} --param 8=0.5)
elseif(CASE MATCHES "^(editor|broken_skin|skin_.*)$")
  # The example's project gives the script's own parameters: the gain is
  # parameter 1, after the bypass. The knob shows the gain it is given.
  run(${render} --param 1=0.5 --editor-snapshot "${WORK}/editor.png")
elseif(CASE STREQUAL "editor_default")
  # No host value: the gain starts at the script's default, and so does the
  # knob.
  run(${render} --editor-snapshot "${WORK}/editor.png")
elseif(CASE STREQUAL "compile_fails")
  # The picture of a skin whose script never built: whatever becomes of it,
  # the compiler's message is printed and the exit says the script failed.
  string(TIMESTAMP started "%s")
  run(${render} --editor-snapshot "${WORK}/editor.png")
elseif(CASE STREQUAL "editor_missing_folder")
  run(${render} --param 1=0.5 --midi-out "${WORK}/out.txt" --editor-snapshot "${WORK}/nodir/e.png")
elseif(CASE STREQUAL "module_paths")
  # The module named from inside its bundle, by a bare name and with "./",
  # and the bundle: the same unit renders the same samples.
  set(outputs)
  foreach(name Case ./Case ../MacOS/Case bundle)
    string(MAKE_C_IDENTIFIER "${name}" tag)
    set(module "${name}")
    if(name STREQUAL "bundle")
      set(module "${WORK}/Case.component")
    endif()
    execute_process(COMMAND "${RENDER}" "${module}" "${input}" "${WORK}/${tag}.wav" --param 8=0.5 --tail-limit 0
      WORKING_DIRECTORY "${WORK}/Case.component/Contents/MacOS" RESULT_VARIABLE result OUTPUT_VARIABLE out
      ERROR_VARIABLE err)
    if(NOT result EQUAL 0)
      message(FATAL_ERROR "au_render ${name} ended with ${result}:\n${out}${err}")
    endif()
    list(APPEND outputs "${WORK}/${tag}.wav")
  endforeach()
  # The samples, from the data chunk on: the header's peak chunk holds the
  # time of writing.
  set(first)
  foreach(other IN LISTS outputs)
    file(READ "${other}" bytes HEX)
    string(FIND "${bytes}" "64617461" data)
    string(SUBSTRING "${bytes}" ${data} -1 samples)
    if(NOT first)
      set(first "${samples}")
      string(LENGTH "${samples}" length)
      if(length LESS 176400)
        message(FATAL_ERROR "${other} holds no samples.")
      endif()
    elseif(NOT samples STREQUAL first)
      message(FATAL_ERROR "The samples of ${other} differ from those of the first render.")
    endif()
  endforeach()
  return()
elseif(CASE STREQUAL "two_at_once")
  # Two renders started together with one HOME, whose documents folder is a
  # link: one package's script does not compile, the other's does. Each run
  # reports its own unit's status and log, and exits by it, every round.
  file(MAKE_DIRECTORY "${WORK}/documents" "${WORK}/Bad.component/Contents/MacOS")
  file(CREATE_LINK "${WORK}/documents" "${WORK}/home/Documents" SYMBOLIC)
  file(CREATE_LINK "${MODULE}" "${WORK}/Bad.component/Contents/MacOS/Bad" COPY_ON_ERROR)
  run("${PACKER}" --module "${WORK}/Bad.component/Contents/MacOS/Bad" --script "${BAD_SCRIPT}")
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "Packing the failing script failed:\n${out}${err}")
  endif()
  foreach(round RANGE 1 50)
    execute_process(COMMAND sh -c
      "\"$0\" \"$1/Case.component\" \"$2\" \"$1/good.wav\" --tail-limit 0 >\"$1/good.txt\" 2>&1 & good=$!
       \"$0\" \"$1/Bad.component\" \"$2\" \"$1/bad.wav\" --tail-limit 0 >\"$1/bad.txt\" 2>&1 & bad=$!
       wait $good; echo $? >\"$1/good.rc\"; wait $bad; echo $? >\"$1/bad.rc\""
      "${RENDER}" "${WORK}" "${input}")
    foreach(run good bad)
      file(READ "${WORK}/${run}.txt" report)
      file(STRINGS "${WORK}/${run}.rc" exit)
      if(run STREQUAL "good")
        set(expected 0)
        set(status "Status: Script successfully loaded\n")
      else()
        set(expected 3)
        set(status "Status: Error")
      endif()
      string(FIND "${report}" "${status}" at)
      if(NOT exit EQUAL expected OR at EQUAL -1 OR NOT report MATCHES "Script log \\(${WORK}/home/Documents/")
        message(FATAL_ERROR "Round ${round}: the ${run} render ended with ${exit}, not ${expected}:\n${report}")
      endif()
    endforeach()
  endforeach()
  return()
elseif(CASE STREQUAL "nine_channels")
  # More channels than any configuration of the example: the refusal says
  # which counts the plug-in takes.
  run("${WAV_TOOL}" tone "${input}" 44100 9 512 0 0.5)
  run(${render})
  if(result EQUAL 0)
    message(FATAL_ERROR "Nine channels rendered.")
  endif()
  expect_contains("${err}" "The plug-in does not take 9 channels (status ")
  expect_contains("${err}" "it takes (inputs/outputs) 1/1, 2/2, ")
  # Nothing was written, and the report says so; the status is never blank.
  expect_contains("${out}" "Rendered nothing: ${output} was not written\n")
  string(FIND "${out}" "Rendered 0 frames" zero)
  if(NOT zero EQUAL -1 OR NOT out MATCHES "\nStatus: [^\n]")
    message(FATAL_ERROR "The report of a refused channel count:\n${out}")
  endif()
  return()
elseif(CASE STREQUAL "transpose")
  file(WRITE "${WORK}/in.txt" "0 0x90 60 100\n600 0x80 60 0\n1000 0xB0 7 90\n")
  run(${render} --type aumf --midi-in "${WORK}/in.txt" --midi-out "${WORK}/out.txt")
else()
  run(${render})
endif()
set(report "${out}")
set(errors "${err}")
message(STATUS "au_render:\n${report}${errors}")

if(CASE MATCHES "^(corrupted_project|tampered_script|fifo_project)$")
  if(result EQUAL 0)
    message(FATAL_ERROR "A corrupted package rendered.")
  endif()
  expect_contains("${errors}" "Failed to load plug-in: detected corrupted plug-in data.")
  if(CASE STREQUAL "fifo_project")
    expect_contains("${errors}" "Load Plugin Error: cannot read \"${data}/plugin.dat\": not a regular file")
  endif()
  if(EXISTS "${output}")
    message(FATAL_ERROR "A corrupted package wrote output.")
  endif()
  return()
endif()

if(CASE STREQUAL "broken_skin")
  # Nobody is there to answer: the skin chooser is cancelled, every alert
  # the stand-in showed is printed, and there is no face to show.
  if(result EQUAL 0 OR EXISTS "${WORK}/editor.png")
    message(FATAL_ERROR "A broken skin gave an editor.")
  endif()
  expect_contains("${errors}" "Alert: OUIML Loading Error\n  There were errors while loading default.xml:")
  expect_contains("${errors}" "Cancelled a dialog (no queued answer for the open panel).")
  expect_contains("${errors}" "The plug-in has no editor view.")
  return()
endif()

if(CASE STREQUAL "skin_includes_itself")
  # Each element is refused once, with the cause.
  string(REGEX MATCHALL "a sub-skin cannot show a skin it is part of" refusals "${errors}")
  list(LENGTH refusals count)
  if(NOT count EQUAL 2)
    message(FATAL_ERROR "Expected one refusal per element, got ${count}:\n${errors}")
  endif()
  return()
elseif(CASE STREQUAL "skin_pages_swap")
  expect_contains("${errors}" "source was changed while it loaded 8 times in a row")
endif()
if(CASE STREQUAL "editor_missing_folder")
  # The picture is not written, with the reason; everything else is.
  expect_contains("${errors}" "Cannot write \"${WORK}/nodir/e.png\": No such file or directory.\n")
  expect_contains("${report}" "Rendered 22050 frames of 2 channels")
  expect_contains("${report}" "Status: Script successfully loaded\n")
  if(NOT result EQUAL 1 OR NOT EXISTS "${output}" OR NOT EXISTS "${WORK}/out.txt")
    message(FATAL_ERROR "au_render ended with ${result}, or an output is missing.")
  endif()
  return()
endif()
# A script that failed or was aborted ends the render with 3, after its files.
set(expected_result 0)
if(CASE MATCHES "^(initialize_fails|looping_initialize|looping_parameter|compile_fails)$")
  set(expected_result 3)
endif()
if(NOT result EQUAL expected_result)
  message(FATAL_ERROR "au_render ended with ${result}, not ${expected_result}.")
endif()
if(CASE MATCHES "^skin_" AND NOT EXISTS "${WORK}/editor.png")
  message(FATAL_ERROR "No editor picture.")
endif()
if(CASE MATCHES "^editor")
  set(reference "${REFERENCE}")
  if(CASE STREQUAL "editor_default")
    set(reference "${REFERENCE_DEFAULT}")
  endif()
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files "${WORK}/editor.png" "${reference}"
    RESULT_VARIABLE different)
  if(different)
    message(FATAL_ERROR "The editor's picture ${WORK}/editor.png differs from ${reference}.")
  endif()
endif()
run("${WAV_TOOL}" print "${output}" 4)
set(rendered "${out}")
run("${WAV_TOOL}" print "${input}" 4)
set(original "${out}")

if(CASE STREQUAL "failed_repack")
  # The samples from the "data" chunk on, bit for bit: the header's peak
  # chunk carries the time of the render.
  function(read_samples file out)
    file(READ "${file}" hex HEX)
    string(FIND "${hex}" "64617461" at)
    string(SUBSTRING "${hex}" ${at} -1 samples)
    set(${out} "${samples}" PARENT_SCOPE)
  endfunction()
  read_samples("${WORK}/before.wav" before)
  read_samples("${output}" after)
  if(NOT before STREQUAL after)
    message(FATAL_ERROR "The package renders differently after the failed re-packs.")
  endif()
endif()
if(CASE MATCHES "^(gain|editor|failed_repack)$")
  string(REPEAT "0.2500 0.2500\n" 22050 frames)
  if(NOT rendered STREQUAL "44100 2 22050\n${frames}")
    message(FATAL_ERROR "The gain did not give 0.25 in every sample.")
  endif()
  expect_contains("${report}" "Status: Script successfully loaded\n")
elseif(CASE STREQUAL "editor_default")
  if(NOT rendered STREQUAL original)
    message(FATAL_ERROR "The script's default gain of 1 did not pass the input through.")
  endif()
elseif(CASE STREQUAL "transpose")
  file(READ "${WORK}/out.txt" midi)
  if(NOT midi STREQUAL "0 144 72 100\n600 128 72 0\n1000 176 7 90\n")
    message(FATAL_ERROR "Unexpected MIDI output:\n${midi}")
  endif()
  expect_contains("${report}" "Status: Script successfully loaded\n")
elseif(CASE STREQUAL "transport")
  # Positions advance block by block from 0; 120 beats a minute, playing, 4/4.
  set(frames "")
  foreach(frame RANGE 0 22049)
    string(APPEND frames "${frame}.0000 0.1200\n")
  endforeach()
  if(NOT rendered STREQUAL "44100 2 22050\n${frames}")
    message(FATAL_ERROR "The transport did not advance with the blocks.")
  endif()
elseif(CASE STREQUAL "initialize_fails")
  if(NOT rendered STREQUAL original)
    message(FATAL_ERROR "The output differs from the input.")
  endif()
  expect_contains("${report}" "Status: Error: failed to initialize script\n")
elseif(CASE STREQUAL "looping_initialize")
  # The load was aborted and failed: the input passes through, and the log
  # names the call.
  if(NOT rendered STREQUAL original)
    message(FATAL_ERROR "The output differs from the input.")
  endif()
  expect_contains("${report}" "Error: failed to initialize script\n")
  expect_contains("${report}" "Status: Error: the script's initialize() did not return within 10 s: aborted\n")
elseif(CASE STREQUAL "compile_fails")
  expect_contains("${report}" "No matching symbol 'exp'")
  expect_contains("${report}" "Status: Error: failed to initialize script\n")
  string(TIMESTAMP ended "%s")
  math(EXPR seconds "${ended} - ${started}")
  message(STATUS "The failed script's render took ${seconds} s.")
elseif(CASE STREQUAL "looping_parameter")
  # The change of the parameter was aborted; the render and the close went on.
  expect_contains("${report}" "Status: Error: the script's updateInputParameters() did not return within 2 s: aborted\n")
elseif(CASE STREQUAL "switch_order")
  # Every switch gave the interpreter's answers.
  if(NOT rendered STREQUAL original)
    message(FATAL_ERROR "A compiled switch differs from the interpreter.")
  endif()
  expect_contains("${report}" "Status: Script successfully loaded\n")
elseif(CASE STREQUAL "looping_thread")
  # The render ended (its script thread was stopped) with the input passed
  # through.
  if(NOT rendered STREQUAL original)
    message(FATAL_ERROR "The output differs from the input.")
  endif()
  expect_contains("${report}" "Status: Script successfully loaded\n")
elseif(CASE STREQUAL "workgroup")
  # The script runs on a thread of its own, which joins the render thread's
  # workgroup before the blocks it computes.
  if(NOT report MATCHES "Workgroup joins by other threads: [1-9]")
    message(FATAL_ERROR "No other thread joined the render thread's workgroup.")
  endif()
endif()
