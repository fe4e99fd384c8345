# RevealApplToFrontAndPasteClipboard: brings the application named by the
# first parameter to the front, then sends it the paste keystroke (Ctrl+V).
# "Safari" stands for the web browser. Prints "ok" on success.
param([string]$Name = "")
$titles = switch ($Name.ToUpperInvariant()) {
    "FINDER" { @("File Explorer", "Explorer") }
    "SAFARI" { @("Firefox", "Chrome", "Edge", "Opera") }
    default { @($Name) }
}
$shell = New-Object -ComObject WScript.Shell
foreach ($title in $titles) {
    if ($title -and $shell.AppActivate($title)) {
        Start-Sleep -Milliseconds 200
        $shell.SendKeys("^v")
        "ok"
        exit 0
    }
}
"not done: no window of $Name"
