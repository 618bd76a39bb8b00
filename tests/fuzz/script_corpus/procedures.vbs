Option Explicit
Dim a, b(3), i
Const K = -5
Function F(ByVal x, ByRef y)
  If x > 1 Then F = x * F(x - 1, y) Else F = 1
  y = y & "!"
End Function
Sub S(z)
  On Error Resume Next
  z = 1 / 0
  If Err.Number <> 0 Then Err.Clear
End Sub
For i = 0 To 3 Step 1 : b(i) = F(i, a) : Next
S a
