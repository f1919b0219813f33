"""A real OCR engine for tests. RapidOCR runs the OCR engine's own PP-OCR models on ONNX Runtime
and ships them in its wheel, so nothing is downloaded. Paddle26 wraps it to answer `ocr(image)`
as the OCR engine's releases 2.6 to 2.10 do: one list of [points, (text, confidence)] for the
one image, or None when the image holds no text."""
from rapidocr_onnxruntime import RapidOCR


class Paddle26:
    def __init__(self):
        self.rapid = RapidOCR()
        self.answers = []

    def ocr(self, image):
        found, _ = self.rapid(image)  # [[points, text, score], ...], or None without text
        if found:
            answer = [[[points, (text, score)] for points, text, score in found]]
        else:
            answer = [None]
        self.answers.append(answer)
        return answer

    def read(self, since=0):
        """The texts of the lines answered from the `since`-th answer on, in order."""
        return [text for answer in self.answers[since:] for lines in answer if lines
                for _, (text, _) in lines]
