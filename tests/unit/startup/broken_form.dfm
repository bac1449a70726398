object BrokenForm: TBrokenForm
  Caption = 'broken'
  object Panel: TNoSuchPanel
  end
end
