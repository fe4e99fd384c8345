-- BringToFrontAndPaste: brings the application named by the first parameter
-- to the front, then pastes the clipboard into it (Cmd+V).
on run argv
	if (count of argv) is 0 then return "not done: no application named"
	set appName to item 1 of argv
	try
		tell application appName to activate
		delay 0.2
		tell application "System Events" to keystroke "v" using command down
	on error errorText
		return "not done: " & errorText
	end try
	return "ok"
end run
