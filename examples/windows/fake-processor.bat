@echo off
rem Stands in for a real fileecho processor: records what it was asked to send in sent.log.
rem Usage: fake-processor.bat FILE ECHO DESCRIPTION
if not exist "%~1" (
  echo fake-processor: no such file: %1 1>&2
  exit /b 1
)
>>sent.log echo %DATE% %TIME%  sent %~1 to %~2: %~3
