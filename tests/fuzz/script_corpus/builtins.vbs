ReDim a(2, 2)
ReDim Preserve a(2, 5)
a(1, 4) = Split("a,b", ",")
s = Join(a(1, 4), "-") & Mid(s, 2) & Replace("abc", "b", "x", 1, -1, 1)
d = DateAdd("m", 1, Now) : t = DateDiff("d", d, Date)
n = Not True Xor False Eqv True Imp False Or 1 And 2 Mod 3 \ 4 * 5 / 6 ^ -7
Set o = Nothing : b = o Is Nothing
Erase a
If n Then m = MsgBox("x", vbYesNo) : q = InputBox("p", , "d")
