-- Modelos: the forms database shared by the programs. A forms table carries the
-- company (emp), the year (ano) and, except the company-only tables (Mod200..., Memo...,
-- and a few others), the program letter (apli).
--
-- Type choices: emp int, ano smallint, apli nvarchar(1), periodo nvarchar(2)
-- ("1T".."4T", "01".."12"), amounts float. linsop and act390 are auxiliary tables that
-- the copies leave out.

CREATE TABLE Mod110 (
  emp int NOT NULL,
  apli nvarchar(1) NOT NULL,
  ano smallint NOT NULL,
  periodo nvarchar(2) NULL,
  importe float NULL
)
GO
CREATE INDEX IX_Mod110_emp ON Mod110 (emp, apli, ano)
GO

CREATE TABLE Mod111 (
  emp int NOT NULL,
  apli nvarchar(1) NOT NULL,
  ano smallint NOT NULL,
  periodo nvarchar(2) NULL,
  importe float NULL
)
GO
CREATE INDEX IX_Mod111_emp ON Mod111 (emp, apli, ano)
GO

CREATE TABLE Mod190 (
  emp int NOT NULL,
  apli nvarchar(1) NOT NULL,
  ano smallint NOT NULL,
  perceptor nvarchar(15) NULL,
  importe float NULL
)
GO
CREATE INDEX IX_Mod190_emp ON Mod190 (emp, apli, ano)
GO

CREATE TABLE Cer190 (
  emp int NOT NULL,
  apli nvarchar(1) NOT NULL,
  ano smallint NOT NULL,
  perceptor nvarchar(15) NULL,
  importe float NULL
)
GO
CREATE INDEX IX_Cer190_emp ON Cer190 (emp, apli, ano)
GO

CREATE TABLE Mod200A (
  emp int NOT NULL,
  ano smallint NOT NULL,
  importe float NULL
)
GO
CREATE INDEX IX_Mod200A_emp ON Mod200A (emp, ano)
GO

CREATE TABLE linsop (
  linea int NOT NULL,
  texto nvarchar(255) NULL
)
GO

CREATE TABLE act390 (
  codigo nvarchar(10) NOT NULL,
  descripcion nvarchar(100) NULL
)
GO
