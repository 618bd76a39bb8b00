x = "a""b" & #2020/1/2 3:04:05# & &HFF & 1.5E3 & .5 _
  & vbCrLf
Select Case x
  Case Is > "a", 1 To 5
    r = 1
  Case Else : r = 2
End Select
Do While r < 10 : r = r + 1 : Loop
Do : r = r - 1 : Loop Until r = 0
While r < 3
 r = r + 1
Wend
For Each v In Array(1, Array(2), "x") : n = n + 1 : Next
Rem done
