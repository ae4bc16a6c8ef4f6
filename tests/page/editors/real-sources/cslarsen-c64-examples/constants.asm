;; Start of BASIC program
basic = $0801

;; Background color
bgcol = $d021

;; Border color
bocol = $d020
