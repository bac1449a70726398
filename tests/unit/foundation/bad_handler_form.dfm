object BadHandlerForm: TBadHandlerForm
  Width = 300
  Height = 200
  Caption = 'order'
  OnCreate = FormCreate
  object Panel: TRzPanel
    Left = 0
    Top = 0
    Width = 292
    Height = 40
    Align = alTop
    object Button: TButton
      Left = 8
      Top = 8
      Width = 80
      Height = 25
      Caption = '&Go'
      OnClick = NoSuchHandler
    end
  end
  object Tree: TTreeView
    Left = 0
    Top = 40
    Width = 292
    Height = 130
    Align = alClient
  end
end
