-- BringToFront: brings the application named by the first parameter to the
-- front. Returns "ok" on success.
on run argv
	if (count of argv) is 0 then return "not done: no application named"
	set appName to item 1 of argv
	try
		tell application appName to activate
	on error errorText
		return "not done: " & errorText
	end try
	return "ok"
end run
